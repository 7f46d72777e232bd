#include "app/mainwindow.h"
#include "app/opening.h"
#include "app/singlecopy.h"
#include "app/startup.h"

#include "form/fonts.h"
#include "form/form.h"
#include "platform/msgbox.h"
#include "platform/singleinstance.h"

#include "gui.h"
#include "seams.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { form::setUpApplication(*qApp); }

    // Runs first: the lock of this process is not taken yet, so a holder of our own plays
    // the copy that runs already.
    void secondCopyIsRefusedBeforeAnyWindowShows()
    {
        platform::SingleInstance firstCopy;
        QVERIFY(firstCopy.acquire());
        testsupport::RecordedSeams seams;
        // The program's own sequence: the main window built under the splash, loaded at its tick.
        app::Startup startup;
        QSignalSpy loaded(&startup, &app::Startup::mainWindowLoaded);
        startup.begin();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 5000);
        QCOMPARE(seams.boxes.size(), 1);
        QCOMPARE(seams.boxes[0].text, QStringLiteral("すでに実行されています"));
        QCOMPARE(seams.boxes[0].buttons, platform::Buttons::OkOnly);
        QCOMPARE(seams.boxes[0].icon, platform::Icon::None);
        QCOMPARE(seams.boxes[0].title, QStringLiteral("miretona"));
        QCOMPARE(seams.ends, 1);
        QVERIFY(seams.visibleWhenAsked.isEmpty());
    }

    void loadClosesTheSplashAndNamesTheHelpFile_data()
    {
        QTest::addColumn<bool>("withSplash");
        QTest::addColumn<bool>("handedOver"); // the main window is told of the splash
        QTest::newRow("splash open") << true << true;
        QTest::newRow("splash not open") << false << true;
        QTest::newRow("no splash") << false << false;
    }
    void loadClosesTheSplashAndNamesTheHelpFile()
    {
        QFETCH(bool, withSplash);
        QFETCH(bool, handedOver);
        testsupport::RecordedSeams seams;
        app::Opening splash;
        if (withSplash)
            splash.show();
        app::MainWindow main;
        main.load(handedOver ? &splash : nullptr);
        QVERIFY(!splash.isVisible());
        QVERIFY(seams.boxes.isEmpty());
        QCOMPARE(seams.ends, 0);
        QCOMPARE(main.helpfile(), QStringLiteral("miretona.chm"));
    }

    void splashHandsOverOnItsFirstTick()
    {
        app::Opening splash;
        QSignalSpy handOver(&splash, &app::Opening::handOver);
        splash.show();
        QVERIFY(handOver.wait(5000));
        QTest::qWait(700);
        QCOMPARE(handOver.count(), 1);
        QCOMPARE(splash.size(), QSize(249, 97));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY((splash.geometry().center() - screen.center()).manhattanLength() <= 1);
    }

    // The main window is built while the splash shows, but nothing of it reaches the screen or
    // a screen reader before the tick; then it loads, shows, and the splash is gone for good.
    void mainWindowIsBuiltUnderTheSplashAndShownAtItsTick()
    {
        testsupport::RecordedSeams seams;
        app::Startup startup;
        QPointer<app::Opening> splash = startup.splash();
        QSignalSpy loaded(&startup, &app::Startup::mainWindowLoaded);
        startup.begin();
        QTRY_VERIFY_WITH_TIMEOUT(startup.mainWindow(), 5000);
        app::MainWindow* main = startup.mainWindow();
        if (loaded.isEmpty()) {
            QVERIFY(splash && splash->isVisible());
            QVERIFY(!main->isVisible());
            QVERIFY(!main->testAttribute(Qt::WA_WState_Created));
            QVERIFY(!main->windowHandle());
            for (const QWindow* w : QGuiApplication::topLevelWindows())
                QVERIFY(!w->isVisible() || w == splash->windowHandle());
        }
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 5000);
        QCOMPARE(loaded.first().first().value<app::MainWindow*>(), main);
        QVERIFY(main->isVisible());
        QCOMPARE(main->helpfile(), QStringLiteral("miretona.chm"));
        QCOMPARE(startup.splash(), nullptr);
        QTRY_VERIFY(splash.isNull());
        QVERIFY(seams.boxes.isEmpty());
        QCOMPARE(seams.ends, 0);
    }

    // The drawing done under the splash shows nothing of the main window, to the screen or to a
    // screen reader (whose events come only with the accessibility bus up: the bus run repeats
    // this). The toolkit makes the window's native window for a moment, never mapped, and it is
    // gone again before anything else runs.
    void preparingTheMainWindowIsUnseenAndUnheard()
    {
        testsupport::RecordedSeams seams;
        app::MainWindow main;
        QWidget* const focus = QApplication::focusWidget();
        const QWindowList windows = QGuiApplication::allWindows();
        {
            testsupport::NoticeLog log;
            main.prepareFirstPaint();
            QCOMPARE(log.heard, QStringList());
            for (const QString& notice : log.seen)
                for (const QEvent::Type shown : {QEvent::Expose, QEvent::WindowActivate, QEvent::FocusIn})
                    QVERIFY2(!notice.startsWith(QString::number(int(shown)) + QLatin1Char(' ')),
                             qPrintable(notice));
        }
        QVERIFY(!main.isVisible());
        QCOMPARE(QApplication::focusWidget(), focus);
        QCOMPARE(QGuiApplication::allWindows(), windows);
        QVERIFY(!main.testAttribute(Qt::WA_WState_Created));
        QVERIFY(!main.windowHandle());
    }

    // On a slow start the tick may come before the splash's first frame is out, and the
    // drawing meant for the wait then finds the main window on the screen: it stays there.
    void preparingAShownMainWindowLeavesItShown()
    {
        testsupport::RecordedSeams seams;
        app::MainWindow main;
        main.load();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QWindow* shown = main.windowHandle();
        main.prepareFirstPaint();
        QVERIFY(main.isVisible());
        QCOMPARE(main.windowHandle(), shown);
        QVERIFY(main.windowHandle()->isExposed());
    }

    void loadReadsTheClockAgain()
    {
        testsupport::RecordedSeams seams;
        app::MainWindow main;
        auto* time = main.findChild<QLabel*>(QStringLiteral("Panel3"));
        QVERIFY(time);
        QVERIFY(!time->text().isEmpty());
        time->setText(QStringLiteral("99:99")); // a stale minute, one no clock shows
        main.load();
        QVERIFY(time->text() != QStringLiteral("99:99"));
        QVERIFY(!time->text().isEmpty());
    }

    void noSoundLibraryIsLoadedForTheFirstFrames()
    {
        testsupport::RecordedSeams seams;
        app::MainWindow main;
        main.load();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray loaded = maps.readAll();
        QVERIFY(!loaded.contains("libQt6Multimedia"));
        QVERIFY(!loaded.contains("libpulse"));
    }

    void mainWindowFrameAndFocus()
    {
        testsupport::RecordedSeams seams;
        app::MainWindow main;
        main.load();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        form::Form& f = main.form();
        QCOMPARE(main.windowTitle(), QStringLiteral("ミレトナ"));
        QVERIFY(!main.windowIcon().isNull());
        QCOMPARE(main.centralWidget()->size(), app::kInsideSize - QSize(0, form::px(app::kStatusHeight)));
        QCOMPARE(main.statusBar()->height(), 25);
        QCOMPARE(main.height(), app::kInsideSize.height() + main.menuBar()->height());
        QCOMPARE(f.widget("Command8")->geometry(), QRect(24, 392, 89, 25));
        QCOMPARE(f.widget("Command1")->geometry(), QRect(136, 392, 89, 25));
        QCOMPARE(f.widget("Frame1")->geometry(), QRect(8, 8, 761, 361));
        QCOMPARE(f.caption("Command8"), QStringLiteral("暗記練習"));
        QCOMPARE(f.caption("Command1"), QStringLiteral("４ヒントクイズ"));
        QCOMPARE(QApplication::focusWidget(), f.widget("Command8"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.widget("Command1"));
        QVERIFY(!(main.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(main.windowFlags() & Qt::WindowMinimizeButtonHint);
    }
};

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
