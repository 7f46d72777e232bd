#include "formwindow.h"

#include "icon.h"
#include "scroller.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace form {
namespace {

Qt::WindowFlags flagsFor(Border border, bool owned)
{
    switch (border) {
    case Border::FixedDialog:
        return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    case Border::FixedSingle:
        return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    case Border::None:
        // A tool window stays out of the taskbar; a splash without an owner is a splash screen.
        return (owned ? Qt::Tool : Qt::SplashScreen) | Qt::FramelessWindowHint;
    }
    return Qt::Dialog;
}

} // namespace

QPoint keptOnScreen(const QRect& frame, const QRect& available)
{
    if (!available.isValid())
        return frame.topLeft();
    // Right and bottom first, so that for a window larger than the screen the top-left wins.
    const int x = std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width()));
    const int y = std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height()));
    return {x, y};
}

QRect availableArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

FormWindow::FormWindow(QWidget* owner, const WindowSpec& window, std::span<const form::Control> table)
    // A window in the taskbar has no parent: a parented window is a transient of its owner,
    // which desktops keep out of the taskbar. It remembers its owner to open over it.
    : QDialog(window.border == Border::FixedSingle ? nullptr : owner,
              flagsFor(window.border, owner != nullptr)),
      m_frameless(window.border == Border::None),
      m_background(QColor::fromRgb(static_cast<QRgb>(window.background)))
{
    setObjectName(QString::fromUtf8(window.name));
    setWindowTitle(QString::fromUtf8(window.caption));
    if (window.icon)
        setWindowIcon(programIcon());
    const QSize designed(form::px(window.width), form::px(window.height));
    const QRect available = availableArea();
    const QSize room = available.size() - kFrameAllowance;
    QWidget* inside = this;
    if (window.border != Border::None && available.isValid() &&
        (designed.width() > room.width() || designed.height() > room.height())) {
        inside = new QWidget;
        inside->setFixedSize(designed);
        QScrollArea* scroller = scrollInside(this, inside, QString::fromUtf8(window.caption));
        setFixedSize(designed.boundedTo(room));
        scroller->setGeometry(rect());
    } else {
        setFixedSize(designed);
    }
    // The background is painted rather than put in the window's palette. A window's palette
    // passes to every child, each child then holding a palette of its own, and the style keeps
    // a button's drawn face per palette: every button of every opening would be drawn afresh.
    // The children keep the desktop's palette, so buttons and scroll bars look as standard
    // controls do; a control with a colour of its own gets it from its table line.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizeGripEnabled(false);
    if (window.border == Border::FixedSingle && owner) {
        m_owner = owner;
        setWindowModality(Qt::ApplicationModal);
    }
    m_form = new form::Form(inside, table);
}

void FormWindow::setVisible(bool visible)
{
    // QDialog centres a window on its owner allowing for a title bar and border that it guesses
    // from the other windows (10 x 40 pixels when it finds none); a window without a frame
    // would land that far up and left of centre. It is placed here instead, unless moved.
    // The same holds for the splash, which has no owner and is centred on the screen.
    if (visible && m_frameless && !testAttribute(Qt::WA_Moved) && !isVisible()) {
        const QRect around = parentWidget() ? parentWidget()->window()->geometry() : availableArea();
        if (around.isValid())
            move(keptOnScreen(QRect(QPoint(around.x() + (around.width() - width()) / 2,
                                           around.y() + (around.height() - height()) / 2),
                                    size()),
                              availableArea()));
    }
    // A window without a parent is centred on the owner it remembers, its title bar and border
    // taken to be as large as the owner's.
    if (visible && m_owner && !testAttribute(Qt::WA_Moved) && !isVisible()) {
        const QWidget* owner = m_owner->window();
        const QPoint frame = owner->geometry().topLeft() - owner->frameGeometry().topLeft();
        const QPoint centre = owner->frameGeometry().center();
        const QPoint frameTopLeft(centre.x() - width() / 2 - frame.x(),
                                  centre.y() - height() / 2 - frame.y() / 2);
        move(keptOnScreen(QRect(frameTopLeft, size() + QSize(frame.x() * 2, frame.y())), availableArea()));
    }
    QDialog::setVisible(visible);
}

void FormWindow::paintEvent(QPaintEvent* event) { QPainter(this).fillRect(event->rect(), m_background); }

namespace {
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* widget, std::function<void()> work) : QObject(widget), m_work(std::move(work))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The frame is sent to the screen once every widget of the window has painted,
            // before posted events run.
            QTimer::singleShot(0, watched, std::move(m_work));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_work;
};
} // namespace

void afterFirstPaint(QWidget* widget, std::function<void()> work)
{
    new FirstPaintWatch(widget, std::move(work));
}

void prepareByDrawing(const std::function<std::unique_ptr<QWidget>()>& build)
{
    // Building a window names its controls and fills its boxes, which a screen reader would be
    // told of, as if a window were coming; this one never comes.
    const QAccessible::UpdateHandler reader = QAccessible::installUpdateHandler([](QAccessibleEvent*) {});
    const auto restore = qScopeGuard([reader] { QAccessible::installUpdateHandler(reader); });
    const std::unique_ptr<QWidget> window = build();
    drawControlsOnce(window.get());
}

void drawControlsOnce(QWidget* host)
{
    // The controls' painters work on the widgets, whatever they are redirected to, so their
    // glyphs take the format and the sub-pixel places they take on screen; what falls outside
    // the small image is clipped, after the glyphs are made.
    QImage scratch(32, 32, QImage::Format_RGB32);
    for (QWidget* control : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!control->isHidden() && !control->isWindow())
            control->render(&scratch, QPoint(), QRegion(), QWidget::DrawChildren);
}

void FormWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (auto* b = qobject_cast<QAbstractButton*>(m_form->cancelButton()); b && b->isEnabled())
            b->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace form
