#include "platform/placement.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>

// Centring a whole window on what it belongs to, and the states a window refuses. Without a
// window manager (here) a window has no frame: the window itself is centred.
class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    void centresOnTheRectangleEachTimeItShows_data()
    {
        QTest::addColumn<QRect>("around");
        QTest::addColumn<bool>("fits");
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::newRow("owner in the middle") << QRect(100, 100, 400, 300) << true;
        QTest::newRow("odd sizes") << QRect(101, 99, 401, 301) << true;
        QTest::newRow("owner past the right edge") << QRect(screen.right() - 100, 50, 400, 300) << false;
    }
    void centresOnTheRectangleEachTimeItShows()
    {
        QFETCH(QRect, around);
        QFETCH(bool, fits);
        QWidget window;
        window.resize(200, 100);
        QRect target = around;
        platform::centreFrameOn(&window, [&target] { return target; });
        // The whole window, frame included (the test platform draws a thin one): its centre on
        // the target's, within the half pixel an odd difference leaves; or, where the target
        // reaches past the screen, its right edge on the screen's.
        const auto check = [&] {
            const QRect frame = window.frameGeometry();
            if (fits) {
                QVERIFY2(
                    std::abs((2 * frame.x() + frame.width()) - (2 * target.x() + target.width())) <= 1 &&
                        std::abs((2 * frame.y() + frame.height()) - (2 * target.y() + target.height())) <= 1,
                    qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                   .arg(frame.x())
                                   .arg(frame.y())
                                   .arg(frame.width())
                                   .arg(frame.height())));
            } else {
                // Its frame is known only once it shows: it is put right a moment after.
                QTRY_COMPARE(window.frameGeometry().right(), platform::availableArea().right());
            }
        };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        check();
        // Shown again after its owner moved: centred on where the owner is now.
        window.hide();
        target.translate(-40, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        check();
    }

    void refusesTheStatesItsLayoutHasNone_data()
    {
        QTest::addColumn<int>("refused");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("kept");
        const int max = Qt::WindowMaximized, min = Qt::WindowMinimized, full = Qt::WindowFullScreen;
        // clang-format off
        QTest::newRow("main window maximised")  << (max | full) << max  << int(Qt::WindowNoState);
        QTest::newRow("main window full screen") << (max | full) << full << int(Qt::WindowNoState);
        QTest::newRow("main window minimised")  << (max | full) << min  << min;
        QTest::newRow("study window minimised") << (max | min | full) << min << int(Qt::WindowNoState);
        QTest::newRow("study window maximised") << (max | min | full) << max << int(Qt::WindowNoState);
        // clang-format on
    }
    void refusesTheStatesItsLayoutHasNone()
    {
        QFETCH(int, refused);
        QFETCH(int, asked);
        QFETCH(int, kept);
        QWidget window;
        window.resize(200, 100);
        platform::refuseStates(&window, Qt::WindowStates(refused));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setWindowState(Qt::WindowStates(asked));
        QTRY_COMPARE(int(window.windowState()), kept);
        QTest::qWait(50); // a refusal undoes the change on the next turn, not later
        QCOMPARE(int(window.windowState()), kept);
    }
};

QTEST_MAIN(PlacementTest)
#include "test_placement.moc"
