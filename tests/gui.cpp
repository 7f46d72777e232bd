/*
 * Test helpers that act on and observe a running Qt application. The two watchers are event
 * filters on the application object: one hands each newly shown modal dialog to a callback, the
 * other logs window, focus and accessibility events as text. Both filters return false, so what
 * they observe is still delivered. The remaining functions click a named widget, list top-level
 * windows and compare two sets of study tables.
 */
#include "gui.h"

#include "data/study.h"
#include "data/studytables.h"
#include "form/form.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace testsupport {

void clickAt(QWidget* window, const form::Form& f, const char* name)
{
    const QWidget* w = f.widget(name);
    // The click goes to the native window, so Qt itself picks the widget under the point. The
    // window must already have its handle and be an ancestor of the widget. An 80x20 widget at
    // (100, 50) is clicked at (139, 59).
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
    // Showing the same dialog twice in a row is reported once.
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
            // Either object may be gone by the time the queued call runs, and the callback itself
            // may destroy them, hence the guarded pointers.
            if (d && m_onShown)
                m_onShown(d);
            if (quick && timer)
                timer->start(0);
        },
        Qt::QueuedConnection);
    return false;
}

namespace {
// The accessibility handler is a plain function pointer and cannot capture the log, so it finds it
// here.
NoticeLog* g_log = nullptr;
}

NoticeLog::NoticeLog()
{
    g_log = this;
    QAccessible::installUpdateHandler([](QAccessibleEvent* e) {
        if (!g_log)
            return;
        g_log->heard << QStringLiteral("accessibility event %1 on %2")
                            .arg(int(e->type()))
                            .arg(e->object() ? e->object()->objectName() : QString());
        g_log->seen << g_log->heard.last();
    });
    qApp->installEventFilter(this);
}

NoticeLog::~NoticeLog()
{
    qApp->removeEventFilter(this);
    QAccessible::installUpdateHandler(nullptr);
    g_log = nullptr;
}

bool NoticeLog::eventFilter(QObject* watched, QEvent* event)
{
    const auto* w = qobject_cast<const QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Paint:
        // Paints of child widgets are left out; only those of whole windows are logged.
        if (!w || !w->isWindow())
            break;
        [[fallthrough]];
    case QEvent::Show:
    case QEvent::Expose:
    case QEvent::WinIdChange:
    case QEvent::PlatformSurface:
    case QEvent::WindowActivate:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        seen << QStringLiteral("%1 to %2 %3")
                    .arg(int(event->type()))
                    .arg(QLatin1String(watched->metaObject()->className()), watched->objectName());
        break;
    default:
        break;
    }
    return false;
}

QList<QWidget*> sortedTopLevels()
{
    QList<QWidget*> l = QApplication::topLevelWidgets();
    // Ordered by address, so that two snapshots of the same windows compare equal.
    std::sort(l.begin(), l.end());
    return l;
}

bool sameTables(const data::StudyTables& a, const data::StudyTables& b)
{
    if (a.recno != b.recno || a.nrec != b.nrec)
        return false;
    // Cells beyond the last solution record or the tenth field are not compared.
    for (int record = 1; record <= data::kLastSolutionRecord; ++record)
        for (int field = 1; field <= data::kFieldsPerRecord; ++field)
            if (a.hdata.cell(record, field) != b.hdata.cell(record, field) ||
                a.qdata.cell(record, field) != b.qdata.cell(record, field))
                return false;
    return true;
}

} // namespace testsupport
