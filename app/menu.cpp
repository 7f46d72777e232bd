#include "menu.h"

#include "ver.h"

#include "form/form.h"

#include "help/htmlhelp.h"
#include "platform/endprogram.h"
#include "platform/msgbox.h"

#include <QAccessible>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

namespace app {
namespace {

// A menu item as a screen reader says it: "終了" rather than the toolkit's "終了(X)", the
// access key told apart as the item's shortcut. The toolkit names an item by its caption with
// only the "&" taken out and has no name of an item's own, so the menu's items bring their
// own interface, doing what the toolkit's does: press runs the command, and an item with a
// menu opens it.
class MenuItemAccess : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit MenuItemAccess(QAction* action) : m_action(action) {}

    bool isValid() const override { return m_action && owner(); }
    QObject* object() const override { return m_action; }
    QWindow* window() const override { return owner() ? owner()->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner()); }
    int childCount() const override { return m_action && m_action->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && childCount() ? QAccessible::queryAccessibleInterface(m_action->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && childCount() && child->object() == m_action->menu() ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!m_action)
            return {};
        static const QRegularExpression accessKey(QStringLiteral("\\(&(.)\\)"));
        const QRegularExpressionMatch key = accessKey.match(m_action->text());
        if (t == QAccessible::Name)
            return form::fullWidthKana(QString(m_action->text()).remove(accessKey).remove(QLatin1Char('&')));
        if (t == QAccessible::Accelerator && key.hasMatch())
            return QStringLiteral("Alt+") + key.captured(1);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        QRect r;
        if (auto* bar = qobject_cast<QMenuBar*>(owner()))
            r = bar->actionGeometry(m_action);
        else if (auto* menu = qobject_cast<QMenu*>(owner()))
            r = menu->actionGeometry(m_action);
        return owner() ? QRect(owner()->mapToGlobal(r.topLeft()), r.size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        QWidget* o = owner();
        if (!m_action || !o)
            return s;
        s.invisible = !m_action->isVisible() || !o->isVisible();
        s.disabled = !m_action->isEnabled();
        s.focusable = true;
        s.hasPopup = m_action->menu() != nullptr;
        if (auto* bar = qobject_cast<QMenuBar*>(o))
            s.focused = bar->activeAction() == m_action;
        else if (auto* menu = qobject_cast<QMenu*>(o))
            s.focused = menu->activeAction() == m_action;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!m_action || !m_action->isEnabled())
            return {};
        return m_action->menu() ? QStringList{showMenuAction()} : QStringList{pressAction()};
    }
    void doAction(const QString& name) override
    {
        if (!m_action || !m_action->isEnabled())
            return;
        if (name == pressAction()) {
            m_action->trigger();
        } else if (name == showMenuAction()) {
            if (auto* bar = qobject_cast<QMenuBar*>(owner()))
                bar->setActiveAction(m_action);
            else if (auto* menu = qobject_cast<QMenu*>(owner()))
                menu->setActiveAction(m_action);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override
    {
        const QString key = text(QAccessible::Accelerator);
        return key.isEmpty() ? QStringList() : QStringList{key};
    }

private:
    // The menu bar for a menu's own item, the menu for the items in it.
    QWidget* owner() const
    {
        if (!m_action)
            return nullptr;
        for (QObject* o : m_action->associatedObjects())
            if (qobject_cast<QMenuBar*>(o) || (qobject_cast<QMenu*>(o) && o != m_action->menu()))
                return static_cast<QWidget*>(o);
        return nullptr;
    }

    QPointer<QAction> m_action;
};

QAccessibleInterface* menuItemFactory(const QString& className, QObject* object)
{
    auto* action = qobject_cast<QAction*>(object);
    if (!action || className != QLatin1String("QAction") || !action->property("miretonaMenu").toBool())
        return nullptr;
    return new MenuItemAccess(action);
}

// The program's own menu items take the interface above; other actions keep the toolkit's.
void ownAccessibleItem(QAction* action)
{
    static const bool installed = (QAccessible::installFactory(menuItemFactory), true);
    Q_UNUSED(installed);
    action->setProperty("miretonaMenu", true);
}

} // namespace

void buildMenu(QMainWindow* main, const QString& helpfile)
{
    QMenuBar* bar = main->menuBar();
    QMenu* faileme = bar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    faileme->setObjectName(QStringLiteral("faileme"));
    ownAccessibleItem(faileme->menuAction());
    faileme->setAccessibleName(form::fullWidthKana(QStringLiteral("ﾌｧｲﾙ")));
    QAction* end = faileme->addAction(QStringLiteral("終了(&X)"));
    end->setObjectName(QStringLiteral("endme"));
    ownAccessibleItem(end);
    QObject::connect(end, &QAction::triggered, main, [] { endme(); });

    QMenu* help = bar->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    help->setObjectName(QStringLiteral("help"));
    ownAccessibleItem(help->menuAction());
    help->setAccessibleName(form::fullWidthKana(QStringLiteral("ﾍﾙﾌﾟ")));
    QAction* helpAction = help->addAction(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    helpAction->setObjectName(QStringLiteral("helpme"));
    ownAccessibleItem(helpAction);
    QObject::connect(helpAction, &QAction::triggered, main, [main, &helpfile] { helpme(main, helpfile); });
    QAction* about = help->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"));
    about->setObjectName(QStringLiteral("verme"));
    ownAccessibleItem(about);
    QObject::connect(about, &QAction::triggered, main, [main] { verme(main); });
}

void endme()
{
    // The question ends with one carriage return, as the program has always asked it.
    using platform::Buttons, platform::Icon, platform::Answer;
    if (platform::messageBox(QStringLiteral("終了しますか？\r"), Buttons::YesNo, Icon::Question,
                             QStringLiteral("終了")) == Answer::Yes)
        platform::endProgram();
}

void helpme(QMainWindow* main, const QString& helpfile)
{
    // The viewer reports nothing back worth acting on; it shows its own message on failure.
    HtmlHelpA(main, helpfile, help::kDisplayTopic, 0);
}

void verme(QMainWindow* main)
{
    Ver ver(main);
    ver.exec();
}

} // namespace app
