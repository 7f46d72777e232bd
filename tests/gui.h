#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace data {
struct StudyTables;
}
namespace form {
class Form;
}

namespace testsupport {

// Clicks where a pupil would: at the middle of the named control's place in the window, on
// whatever is on top there.
void clickAt(QWidget* window, const form::Form& f, const char* name);

// Watches the modal windows that come up while it lives and calls back with each, from inside
// its modal loop, once it is on screen. A popup (a modal window with a running Timer1) waits
// for the call back and then closes on its next tick, so tests that are not about the popups'
// times do not wait them out; RealTimes leaves the popups' timers alone.
class ModalWatch : public QObject {
public:
    enum class Popups { Quick, RealTimes };

    explicit ModalWatch(std::function<void(QDialog*)> onShown = {}, Popups popups = Popups::Quick);
    ~ModalWatch() override;

    QStringList seen; // the windows' names, in the order they came up

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QDialog*)> m_onShown;
    Popups m_popups;
    QPointer<QDialog> m_last;
};

// What a pupil or a screen reader would notice of a window while this lives: any window
// showing, activating or taking the focus, any native window made, any window painting (a
// window's first paint starts work of its own, such as the quiz's sound libraries loading), and
// every accessibility event the toolkit would hand to the platform. Accessibility events come
// only where the platform has a screen reader's bridge (the accessibility bus run), never
// offscreen.
class NoticeLog : public QObject {
public:
    NoticeLog();
    ~NoticeLog() override;

    QStringList seen;
    QStringList heard; // of those, the accessibility events alone

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The top-level widgets, in an order that does not depend on how Qt lists them.
[[nodiscard]] QList<QWidget*> sortedTopLevels();

// Whether two study tables hold the same counters and the same cells of records 1 to 8.
[[nodiscard]] bool sameTables(const data::StudyTables& a, const data::StudyTables& b);

} // namespace testsupport
