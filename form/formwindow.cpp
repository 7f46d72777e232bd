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

FormWindow::FormWindow(QWidget* owner, const WindowSpec& window, std::span<const form::Control> table)
    // A window in the taskbar has no parent: a parented window is a transient of its owner,
    // which desktops keep out of the taskbar. It remembers its owner to open over it.
    : QDialog(window.border == Border::FixedSingle ? nullptr : owner,
              flagsFor(window.border, owner != nullptr)),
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
    if (window.border == Border::FixedSingle && owner)
        setWindowModality(Qt::ApplicationModal);
    placeAsLaidOut(window.border, owner);
    m_form = new form::Form(inside, table);
}

void FormWindow::placeAsLaidOut(Border border, QWidget* owner)
{
    // The whole window, frame included, is centred on its owner's whole window, or on the
    // screen without one, whatever frame the window manager gives it; the toolkit's own
    // placement guesses the frame from the other windows.
    m_owner = owner;
    platform::centreFrameOn(
        this, [this] { return m_owner ? platform::frameRect(m_owner->window()) : availableArea(); });
    // A window without a minimise or maximise box stays as laid out on a window manager that
    // offers them anyway; only a window of its own in the taskbar shows there.
    platform::refuseStates(this, Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (border != Border::FixedSingle)
        platform::keepOutOfTaskbar(this);
}

void FormWindow::setVisible(bool visible)
{
    if (visible && !isVisible())
        platform::placeBeforeShowing(this);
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
