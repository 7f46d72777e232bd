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
#include <QLocale>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {
// Every region painted in a window's widgets, in the window's coordinates.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* window) : m_window(window)
    {
        window->installEventFilter(this);
        for (QWidget* w : window->findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(watched);
            painted +=
                static_cast<QPaintEvent*>(event)->region().translated(w->mapTo(m_window, QPoint(0, 0)));
        }
        return false;
    }

private:
    QWidget* m_window;
};
} // namespace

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

    // A new time on the status bar repaints that panel and nothing beside it: every paint the
    // window gets for it lies within the panel.
    void newTimeRepaintsOnlyItsPanel()
    {
        testsupport::RecordedSeams seams;
        app::MainWindow main;
        main.load();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* time = main.findChild<QLabel*>(QStringLiteral("Panel3"));
        QVERIFY(time);
        // The panels keep their size once the window has painted.
        QTRY_COMPARE(time->minimumHeight(), time->maximumHeight());
        QTest::qWait(50);
        PaintLog log(&main);
        time->setText(QStringLiteral("99:99"));
        QTRY_VERIFY(!log.painted.isEmpty());
        QTest::qWait(50);
        const QRect panel(time->mapTo(&main, QPoint(0, 0)), time->size());
        QVERIFY2(panel.contains(log.painted.boundingRect()),
                 qPrintable(QStringLiteral("painted %1,%2 %3x%4 beyond the panel %5,%6 %7x%8")
                                .arg(log.painted.boundingRect().x())
                                .arg(log.painted.boundingRect().y())
                                .arg(log.painted.boundingRect().width())
                                .arg(log.painted.boundingRect().height())
                                .arg(panel.x())
                                .arg(panel.y())
                                .arg(panel.width())
                                .arg(panel.height())));
    }

    // The clock wakes when its shown text changes, and only then. Where the time shows hours
    // and minutes ("H:mm", a Japanese desktop's; the run test_startup_ja), the next wake is at
    // the next minute; where it shows seconds (the C locale of the other runs), each tick shows
    // a new text.
    void clockWakesOnlyWhenItsTextChanges()
    {
        testsupport::RecordedSeams seams;
        app::MainWindow main;
        main.load();
        auto* time = main.findChild<QLabel*>(QStringLiteral("Panel3"));
        auto* tick = main.findChild<QTimer*>(QStringLiteral("clockTick"));
        QVERIFY(time && tick);
        QVERIFY(tick->isActive());
        const bool seconds = QLocale::system().timeFormat(QLocale::ShortFormat).contains(QLatin1Char('s'));
        if (qEnvironmentVariableIsSet("MIRETONA_TEST_CLOCK_MINUTES"))
            QVERIFY2(!seconds, qPrintable(QLocale::system().name()));
        if (!seconds) {
            const QTime now = QTime::currentTime();
            const int untilMinute = (60 - now.second()) * 1000 - now.msec();
            QVERIFY2(qAbs(tick->remainingTime() - untilMinute) < 100,
                     qPrintable(QStringLiteral("next wake in %1 ms, the minute changes in %2 ms")
                                    .arg(tick->remainingTime())
                                    .arg(untilMinute)));
            return;
        }
        QStringList shown{time->text()};
        connect(tick, &QTimer::timeout, this, [&] { shown << time->text(); });
        QTest::qWait(2600);
        QVERIFY2(shown.size() >= 3, qPrintable(shown.join(QLatin1Char(' '))));
        for (qsizetype k = 1; k < shown.size(); ++k)
            QVERIFY2(shown[k] != shown[k - 1], qPrintable(shown.join(QLatin1Char(' '))));
        QVERIFY(tick->isActive());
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
