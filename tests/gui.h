#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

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

} // namespace testsupport
