#include "formwindow.h"

#include "icon.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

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
      m_frameless(window.border == Border::None),
      m_background(QColor::fromRgb(static_cast<QRgb>(window.background)))
{
    setObjectName(QString::fromUtf8(window.name));
    setWindowTitle(QString::fromUtf8(window.caption));
    if (window.icon)
        setWindowIcon(programIcon());
    setFixedSize(form::px(window.width), form::px(window.height));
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
    m_form = new form::Form(this, table);
}

void FormWindow::setVisible(bool visible)
{
    // QDialog centres a window on its owner allowing for a title bar and border that it guesses
    // from the other windows (10 x 40 pixels when it finds none); a window without a frame
    // would land that far up and left of centre. It is placed here instead, unless moved.
    // The same holds for the splash, which has no owner and is centred on the screen.
    if (visible && m_frameless && !testAttribute(Qt::WA_Moved) && !isVisible()) {
        QRect around;
        if (parentWidget())
            around = parentWidget()->window()->geometry();
        else if (const QScreen* screen = QGuiApplication::primaryScreen())
            around = screen->availableGeometry();
        if (around.isValid())
            move(around.x() + (around.width() - width()) / 2, around.y() + (around.height() - height()) / 2);
    }
    // A window without a parent is centred on the owner it remembers, its title bar and border
    // taken to be as large as the owner's.
    if (visible && m_owner && !testAttribute(Qt::WA_Moved) && !isVisible()) {
        const QWidget* owner = m_owner->window();
        const QPoint frame = owner->geometry().topLeft() - owner->frameGeometry().topLeft();
        const QPoint centre = owner->frameGeometry().center();
        move(centre.x() - width() / 2 - frame.x(), centre.y() - height() / 2 - frame.y() / 2);
    }
    QDialog::setVisible(visible);
}

void FormWindow::afterFirstFrame(std::function<void()> work) { m_afterFirstFrame = std::move(work); }

void FormWindow::paintEvent(QPaintEvent* event)
{
    QPainter(this).fillRect(event->rect(), m_background);
    // The frame is sent to the screen once every widget has painted, before posted events run.
    if (m_afterFirstFrame)
        QTimer::singleShot(0, this, std::exchange(m_afterFirstFrame, {}));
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
