#pragma once

#include <QObject>

#include <memory>

namespace app {

class MainWindow;
class Opening;

// The program's start: the splash shows first and, on its first timer tick, hands over to the
// main window, which loads (closing the splash, refusing a second copy, naming the help file)
// and shows.
//
// The main window's widgets are built while the pupil looks at the splash, as soon as its
// first frame is on the screen, so that the tick only loads and shows them. Until then the
// main window has no native window: nothing of it is on the screen or on the accessibility bus.
// Once it has handed over, the splash is freed rather than left as a hidden window that a
// screen reader would still list.
class Startup : public QObject {
    Q_OBJECT
public:
    Startup();
    ~Startup() override;

    // Shows the splash; the rest follows from its first frame and its tick.
    void begin();

    // Null until built; the window stays hidden until the hand-over.
    [[nodiscard]] MainWindow* mainWindow() const { return m_main.get(); }
    // Null once it has handed over.
    [[nodiscard]] Opening* splash() const { return m_splash; }

signals:
    // The main window is loaded and about to be shown.
    void mainWindowLoaded(app::MainWindow* main);

private:
    void build();
    void handOver();

    Opening* m_splash; // owned until the hand-over, then deleted
    std::unique_ptr<MainWindow> m_main;
};

} // namespace app
