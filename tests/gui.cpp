#include "gui.h"

#include "form/form.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTest>
#include <QTimer>

namespace testsupport {

void clickAt(QWidget* window, const form::Form& f, const char* name)
{
    const QWidget* w = f.widget(name);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, w->mapTo(window, w->rect().center()));
}

ModalWatch::ModalWatch(std::function<void(QDialog*)> onShown, Popups popups)
    : m_onShown(std::move(onShown)), m_popups(popups)
{
    qApp->installEventFilter(this);
}

ModalWatch::~ModalWatch() { qApp->removeEventFilter(this); }

bool ModalWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* d = qobject_cast<QDialog*>(watched);
    if (!d || !d->isWindow() || !d->isModal() || d == m_last)
        return false;
    m_last = d;
    seen << d->objectName();
    // A popup's timer is already running as it shows. Held here, it cannot close the popup
    // before the call back has seen it; started again at 0 it closes the popup at once after.
    QTimer* timer = d->findChild<QTimer*>(QStringLiteral("Timer1"), Qt::FindDirectChildrenOnly);
    const bool quick = m_popups == Popups::Quick && timer && timer->isActive();
    if (quick)
        timer->stop();
    // Called from the modal loop, not from inside show().
    QMetaObject::invokeMethod(
        this,
        [this, d = QPointer<QDialog>(d), timer = QPointer<QTimer>(timer), quick] {
            if (d && m_onShown)
                m_onShown(d);
            if (quick && timer)
                timer->start(0);
        },
        Qt::QueuedConnection);
    return false;
}

} // namespace testsupport
