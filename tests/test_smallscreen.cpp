/*
 * Runs the real windows on a simulated small display and checks that they stay within it and that
 * their controls can still be reached. main() describes the display in a configuration file and
 * the environment before it creates the application, and the first slot stops the run if the
 * display did not come out as intended. The window tests then compare global frame geometry with
 * the screen, and control positions with the scroll area's viewport. The placement arithmetic is
 * also tested alone, on plain rectangles.
 */
#include "app/mainwindow.h"

#include "form/fonts.h"
#include "form/form.h"
#include "form/formwindow.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

// The program on a 1024 x 768 screen at a scale factor of 1.5, where the main window's layout
// (780 x 457 pixels) is larger than the screen's 683 x 512 logical pixels less a title bar.
class SmallScreenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        form::setUpApplication(*qApp);
        // 1024 / 1.5 is 682.67, which Qt rounds to 683, and 768 / 1.5 is 512. When this fails,
        // QTest skips the other slots, whose expectations depend on this size.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(683, 512));
    }

    void mainWindowFitsWithItsTopLeftOnTheScreen()
    {
        app::MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The frame is compared, not the client area, so the window decorations have to fit too.
        // The message gives the actual position and size.
        QVERIFY2(screen.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window.x())
                                .arg(window.y())
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())));
    }

    // Every control of the inside can be scrolled into view, the chart's last column and row and
    // the buttons below it included.
    void everyControlIsReachedByScrolling()
    {
        app::MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* scroller = qobject_cast<QScrollArea*>(window.centralWidget());
        QVERIFY(scroller);
        // A maximum above 0 means the inside is larger than the viewport in that direction.
        // Without it the loop below would pass with nothing to scroll.
        QVERIFY(scroller->horizontalScrollBar()->maximum() > 0);
        QVERIFY(scroller->verticalScrollBar()->maximum() > 0);
        QWidget* inside = scroller->widget();
        // The search is recursive, so controls nested in other widgets are found as well.
        const auto controls = inside->findChildren<QWidget*>();
        // The chart's labels, fills and lines are drawn by one widget spanning the table; its
        // boxes reach its last column and last row.
        QVERIFY(controls.size() > 15);
        // Counts the controls that got past the skip below; the final check keeps the test from
        // passing when nearly all were skipped.
        int checked = 0;
        for (QWidget* control : controls) {
            if (!control->isVisibleTo(inside) || control->width() > scroller->viewport()->width() ||
                control->height() > scroller->viewport()->height())
                continue; // the frame around the chart: its parts are checked one by one
            // As a pupil scrolls: to the whole control (ensureWidgetVisible would stop at a text
            // box's cursor).
            const QRect at(control->mapTo(inside, QPoint(0, 0)), control->size());
            // The margins are half the control's size, so the whole control is brought in, not
            // just its centre. The extra 1 covers integer rounding: a control 100 wide at x = 0
            // has its centre at 49 and its last pixel at 99. A margin of 50 would scroll only as
            // far as pixel 98, 51 reaches 99.
            scroller->ensureVisible(at.center().x(), at.center().y(), at.width() / 2 + 1,
                                    at.height() / 2 + 1);
            // Mapped only after the scrolling, because the position relative to the viewport
            // changes with it, while the position within the inside does not.
            const QRect shown(control->mapTo(scroller->viewport(), QPoint(0, 0)), control->size());
            QVERIFY2(scroller->viewport()->rect().contains(shown),
                     qPrintable(control->objectName() + QStringLiteral(" %1,%2 %3x%4 in %5x%6")
                                                            .arg(shown.x())
                                                            .arg(shown.y())
                                                            .arg(shown.width())
                                                            .arg(shown.height())
                                                            .arg(scroller->viewport()->width())
                                                            .arg(scroller->viewport()->height())));
            ++checked;
        }
        QVERIFY(checked > 15);
    }

    void atItsDesignedSizeNoScrollBarShows()
    {
        app::MainWindow window;
        // The menu bar takes its height from the window, so it is added to leave the central
        // widget the full inside size.
        window.resize(app::kInsideSize + QSize(0, window.menuBar()->sizeHint().height()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* scroller = qobject_cast<QScrollArea*>(window.centralWidget());
        QCOMPARE(scroller->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(scroller->verticalScrollBar()->maximum(), 0);
        // With both scroll ranges at 0 the inside cannot be shifted, so the button's place in the
        // window is its place in the form, moved down by the menu bar alone.
        QCOMPARE(window.form().widget("Command1")->mapTo(&window, QPoint(0, 0)),
                 QPoint(136, 392 + window.menuBar()->sizeHint().height()));
    }

    // A study window's size (11730 x 7185 twips) with its last button at the bottom right.
    void aLargeWindowFitsAndScrollsToItsLastControl()
    {
        // At 15 twips to the pixel (96 dpi) this is 782 x 479 pixels, wider than the 683
        // available.
        const form::WindowSpec largeWindow{.name = "large",
                                           .caption = "暗記練習",
                                           .width = 11730,
                                           .height = 7185,
                                           .background = 0xC0C0FF,
                                           .border = form::Border::FixedDialog};
        // The right edge is at 10200 + 1335 = 11535 twips, or 769 pixels, so the button lies
        // partly beyond the screen's width until the window is scrolled.
        const form::Control table[] = {form::button("Command1", 10200, 6600, 1335, 375, "戻る").cancel()};
        app::MainWindow owner;
        owner.show();
        form::FormWindow window(&owner, largeWindow, table);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.contains(window.frameGeometry()));
        auto* scroller = window.findChild<QScrollArea*>();
        QVERIFY(scroller);
        QWidget* button = window.form().widget("Command1");
        const QRect at(button->mapTo(scroller->widget(), QPoint(0, 0)), button->size());
        scroller->ensureVisible(at.center().x(), at.center().y(), at.width() / 2 + 1, at.height() / 2 + 1);
        QVERIFY(scroller->viewport()->rect().contains(
            QRect(button->mapTo(scroller->viewport(), QPoint(0, 0)), button->size())));
        // Esc still reaches the window's Cancel button through the scrolling inside.
        QSignalSpy clicked(qobject_cast<QPushButton*>(button), &QPushButton::clicked);
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(clicked.size(), 1);
    }

    void keptOnScreen_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("expected");
        // clang-format off
        QTest::newRow("fits")                   << QRect(10, 20, 300, 200)   << QPoint(10, 20);
        // The right edge would be at 500 + 300 = 800 and the bottom at 400 + 200 = 600, so the
        // frame moves back to 683 - 300 = 383 and 512 - 200 = 312.
        QTest::newRow("off the right and bottom") << QRect(500, 400, 300, 200) << QPoint(383, 312);
        QTest::newRow("off the top-left")       << QRect(-50, -30, 300, 200) << QPoint(0, 0);
        QTest::newRow("wider and taller")       << QRect(-48, -20, 780, 560) << QPoint(0, 0);
        // Aligning the right edge would give x = 683 - 780 = -97. The left edge takes precedence,
        // so x is 0; y stays at 10 because the height fits.
        QTest::newRow("wider, placed right")    << QRect(100, 10, 780, 200)  << QPoint(0, 10);
        // clang-format on
    }
    void keptOnScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(QPoint, expected);
        QCOMPARE(form::keptOnScreen(frame, QRect(0, 0, 683, 512)), expected);
    }
};

int main(int argc, char* argv[])
{
    const QString config = testsupport::scratch() + QStringLiteral("/screen.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    // The device pixel ratio stays 1 here, so the scaling comes from QT_SCALE_FACTOR alone.
    file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Closing flushes the buffered text, so the platform plugin finds the complete file when it
    // reads it.
    file.close();
    // Both variables have to be set before QApplication is constructed, since Qt reads them while
    // starting up. That is why there is a hand-written main() instead of QTEST_MAIN.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    SmallScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_smallscreen.moc"
