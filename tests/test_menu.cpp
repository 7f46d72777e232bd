/*
 * Triggers the main window's menu actions and checks captions, the end confirmation, the help
 * window and the about dialog. The end confirmation runs against RecordedSeams, which gives a
 * preset answer and records the boxes asked and the ends requested, so the test neither waits for
 * a person nor quits. The about dialog is modal for real, so its checks are queued on a timer
 * before the action is triggered and run inside the dialog's own event loop.
 */
#include "app/mainwindow.h"
#include "app/menu.h"
#include "app/ver.h"

#include "form/fonts.h"
#include "form/form.h"
#include "platform/msgbox.h"

#include "seams.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Counts close events of the main window, so a test can tell that none came after the end.
class WatchedMain : public app::MainWindow {
public:
    int closes = 0;

protected:
    // Counts first and then hands the event on, so the window still closes or stays as the base
    // class decides.
    void closeEvent(QCloseEvent* e) override
    {
        ++closes;
        app::MainWindow::closeEvent(e);
    }
};

// Runs while the dialog is open. A failing QCOMPARE or QVERIFY returns from this function alone,
// so the caller has to ask currentTestFailed() to learn the outcome.
void inspectAbout(app::Ver* ver, const QWidget* main)
{
    QCOMPARE(ver->objectName(), QStringLiteral("ver"));
    QCOMPARE(ver->windowTitle(), QStringLiteral("バージョン情報"));
    QCOMPARE(ver->size(), QSize(249, 171));
    QVERIFY(ver->isModal());
    QVERIFY(!(ver->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    auto* ok = ver->form().get<QPushButton>("Command1");
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QTRY_COMPARE(QApplication::focusWidget(), ok);
    // Qt makes a push button in a QDialog auto-default unless told otherwise, so both flags are
    // checked.
    QVERIFY(!ok->isDefault() && !ok->autoDefault());
    // The allowance of 2 covers one pixel of rounding on each axis when the two frames differ by
    // an odd size.
    QVERIFY((ver->frameGeometry().center() - main->frameGeometry().center()).manhattanLength() <= 2);
    // Esc is not an answer here.
    QTest::keyClick(ver, Qt::Key_Escape);
    QVERIFY(ver->isVisible());
    QCOMPARE(ver->form().text("Label1"), QStringLiteral("ミレトナ"));
    QCOMPARE(ver->form().text("Label3"), QStringLiteral("Ver.1.20"));
    QVERIFY(!ver->form().text("Label2").isEmpty());
}

} // namespace

class MenuTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { form::setUpApplication(*qApp); }

    void menuCaptionsAndAccessKeys()
    {
        app::MainWindow main;
        const QList<QAction*> menus = main.menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("ﾌｧｲﾙ(&F)"));
        QCOMPARE(menus[1]->text(), QStringLiteral("ﾍﾙﾌﾟ(&H)"));
        QCOMPARE(main.findChild<QAction*>(QStringLiteral("endme"))->text(), QStringLiteral("終了(&X)"));
        QCOMPARE(main.findChild<QAction*>(QStringLiteral("helpme"))->text(), QStringLiteral("ﾍﾙﾌﾟ(&H)"));
        QCOMPARE(main.findChild<QAction*>(QStringLiteral("verme"))->text(),
                 QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"));
    }

    void endConfirmation_data()
    {
        QTest::addColumn<platform::Answer>("answer");
        QTest::addColumn<int>("ends");
        QTest::newRow("yes ends at once") << platform::Answer::Yes << 1;
        QTest::newRow("no changes nothing") << platform::Answer::No << 0;
    }
    void endConfirmation()
    {
        QFETCH(platform::Answer, answer);
        QFETCH(int, ends);
        testsupport::RecordedSeams seams;
        seams.answer = answer;
        const QList<platform::MessageBoxCall>& asked = seams.boxes;
        WatchedMain main;
        main.show();
        main.findChild<QAction*>(QStringLiteral("endme"))->trigger();
        QCOMPARE(asked.size(), 1);
        // The carriage return at the end is part of the expected message.
        QCOMPARE(asked[0].text, QStringLiteral("終了しますか？") + QChar(13));
        QCOMPARE(asked[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(asked[0].icon, platform::Icon::Question);
        // The style and answer the program has always given in numbers.
        QCOMPARE(platform::classicStyle(asked[0].buttons, asked[0].icon), 36);
        QCOMPARE(platform::classicAnswer(platform::Answer::Yes), 6);
        QCOMPARE(asked[0].title, QStringLiteral("終了"));
        QCOMPARE(seams.ends, ends);
        // Lets queued events run, so that a close posted by the action would be counted before the
        // check below.
        QTest::qWait(50);
        // Holds for Yes too: the end is requested through the seam and not by closing the window,
        // and the recorded end leaves the window on screen.
        QCOMPARE(main.closes, 0);
        QVERIFY(main.isVisible());
    }

    void helpOpensTheHelpFileBesideTheMainWindowWithoutBlockingIt()
    {
        const QString saved = QDir::currentPath();
        QDir::setCurrent(testsupport::outDir());
        app::MainWindow main;
        main.load();
        main.show();
        main.findChild<QAction*>(QStringLiteral("helpme"))->trigger();
        // Put back before the first check, because a failing QVERIFY returns at once and would
        // leave later tests in the other folder.
        QDir::setCurrent(saved);
        QWidget* help = nullptr;
        // The help window is recognised by its owner: a visible top-level widget, other than the
        // main window, whose parent is the main window.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &main && w->isVisible() && w->parentWidget() == &main)
                help = w;
        QVERIFY(help);
        QVERIFY(!help->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(help->windowTitle().contains(QStringLiteral("ミレトナ")));
        help->close();
    }

    void aboutOpensModallyAndOkClosesIt()
    {
        app::MainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        bool checked = false;
        // Queued before the trigger because trigger() does not return until the dialog closes; the
        // timer then fires inside the dialog's loop.
        QTimer::singleShot(0, [&] {
            auto* ver = qobject_cast<app::Ver*>(QApplication::activeModalWidget());
            if (!ver)
                return;
            QVERIFY(QTest::qWaitForWindowActive(ver));
            inspectAbout(ver, &main);
            // Notes the result without returning, so the click on OK still ends the modal loop
            // after a failed inspection.
            checked = !QTest::currentTestFailed();
            QTest::mouseClick(ver->form().get<QPushButton>("Command1"), Qt::LeftButton);
        });
        main.findChild<QAction*>(QStringLiteral("verme"))->trigger();
        // Stays false when no about dialog was the active modal widget as the timer fired.
        QVERIFY(checked);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(MenuTest)
#include "test_menu.moc"
