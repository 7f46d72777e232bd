#include "gui.h"
#include "testsupport.h"

#include "app/ver.h"
#include "data/loaddata.h"
#include "data/pickrandom.h"
#include "data/studytables.h"
#include "form/fonts.h"
#include "form/form.h"
#include "platform/clock.h"
#include "platform/endprogram.h"
#include "platform/msgbox.h"
#include "practice/mondai1.h"
#include "quiz/mondai2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

// A pupil with a keyboard and no mouse: every step is a key, and after each key the focus is
// where the pupil needs it next, still inside the window.
namespace {

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

// Each step: the key, then the control that must have the focus and what else must hold.
struct Step {
    const char* what;
    Key key;
    const char* focus;  // empty: the window has closed
    const char* popup;  // the popup the key brought up, if any
    const char* hidden; // a control this step must have hidden (a mask, an answer), if any
};

data::StudyTables& tables()
{
    static data::StudyTables t;
    return t;
}

QString focusName(const QWidget* window)
{
    const QWidget* f = QApplication::focusWidget();
    if (!f)
        return QStringLiteral("<none>");
    if (f->window() != window)
        return QStringLiteral("<outside: %1>").arg(f->window()->objectName());
    return f->objectName();
}

// A whole session by keys in one window: each key goes to the window as a real key would,
// to whatever has the focus there.
void walk(form::FormWindow& w, std::initializer_list<Step> steps)
{
    const form::Form& f = w.form();
    for (const Step& s : steps) {
        testsupport::ModalWatch popups; // a popup closes at once
        QTest::keyClick(w.windowHandle(), s.key.key, s.key.mods);
        QTRY_VERIFY2(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &w, s.what);
        QCOMPARE(popups.seen, s.popup[0] ? QStringList{QString::fromLatin1(s.popup)} : QStringList());
        if (!s.focus[0]) {
            QVERIFY2(!w.isVisible(), s.what);
            return;
        }
        QVERIFY2(w.isVisible(), s.what);
        // A window manager gives the quiz back its activation when a popup closes; the
        // offscreen platform leaves that to the test. The focus comes back where it was left.
        w.activateWindow();
        QTRY_VERIFY2(w.isActiveWindow(), s.what);
        QVERIFY2(focusName(&w) == QLatin1String(s.focus),
                 qPrintable(QStringLiteral("%1: focus on %2, not %3").arg(s.what, focusName(&w), s.focus)));
        QVERIFY2(f.isReachable(s.focus), s.what);
        if (s.hidden[0])
            QVERIFY2(!f.isReachable(s.hidden), s.what);
    }
}

void activate(QWidget& w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QTRY_VERIFY(w.isActiveWindow());
}

// The control drawn with the focus on it and with the focus elsewhere.
bool markedWhenFocused(QWidget* control, QWidget* elsewhere)
{
    elsewhere->setFocus();
    const QImage without = control->grab().toImage();
    control->setFocus();
    const QImage with = control->grab().toImage();
    return control->hasFocus() && with != without;
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void wholePracticeSessionByKeys();
    void wholeQuizQuestionByKeys();
    void enterPressesOnlyAFocusedButtonInTheQuiz_data();
    void enterPressesOnlyAFocusedButtonInTheQuiz();
    void aboutClosesWithEnterOnOk();
    void focusedButtonsAndCheckBoxAreMarked();

private:
    QString m_clock = QStringLiteral("10:00:00");
    QString m_dataDir;
};

void KeyboardTest::initTestCase()
{
    form::setUpApplication(*qApp);
    m_dataDir = testsupport::scratch() + QStringLiteral("/keyboarddata");
    QDir().mkpath(m_dataDir);
    data::setDataFolder(m_dataDir);
    platform::setTimeSource([this] { return m_clock; });
    platform::setMessageBoxHandler([](const platform::MessageBoxCall&) { return platform::Answer::Ok; });
    platform::setEndHandler([] { QFAIL("nothing here ends the program"); });
    // Question 炭酸水 (record 4, answer button Command3) for every start.
    for (int i = 0; i < 3600; ++i) {
        m_clock = QStringLiteral("10:%1:%2")
                      .arg(i / 60, 2, 10, QLatin1Char('0'))
                      .arg(i % 60, 2, 10, QLatin1Char('0'));
        if (data::pickrandom(1, 7) == 3)
            break;
    }
    QCOMPARE(data::pickrandom(1, 7), 3);
}

void KeyboardTest::init()
{
    const QString file = m_dataDir + QStringLiteral("/miretonadata.csv");
    QFile::remove(file);
    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("quiz/miretonadata.csv")), file));
}

// Choose a solution, reveal every row with Enter, look back with Shift+Tab, leave with Esc.
void KeyboardTest::wholePracticeSessionByKeys()
{
    practice::Mondai1 w(nullptr, tables());
    w.load();
    activate(w);
    QCOMPARE(focusName(&w), QStringLiteral("Command11"));
    const Key tab{Qt::Key_Tab}, backtab{Qt::Key_Backtab, Qt::ShiftModifier}, space{Qt::Key_Space},
        enter{Qt::Key_Return}, esc{Qt::Key_Escape};
    // clang-format off
    walk(w, {
        {"Tab to the first solution",           tab,     "Command12", "", ""},
        {"Tab to the second",                   tab,     "Command13", "", ""},
        {"Space chooses it: on to the first →", space,   "Command2",  "", "cover"},
        // Each reveal goes on to the next row still covered, and after the last to the random
        // button, so that a screen reader tells the value as the focus arrives.
        {"Enter reveals row 2: on to row 3",    enter,   "Command3",  "", "Text11"},
        {"Enter reveals row 3",                 enter,   "Command4",  "", "Text12"},
        {"Space reveals row 4",                 space,   "Command5",  "", "Text13"},
        {"Tab past row 6",                      tab,     "Command6",  "", ""},
        {"Tab to row 7",                        tab,     "Command7",  "", ""},
        {"Enter reveals row 7",                 enter,   "Command8",  "", "Text16"},
        {"Enter reveals row 8",                 enter,   "Command9",  "", "Text17"},
        {"Enter reveals row 9",                 enter,   "Command10", "", "Text18"},
        {"Enter reveals row 10: back to row 5", enter,   "Command5",  "", "Text19"},
        {"Enter reveals row 5",                 enter,   "Command6",  "", "Text14"},
        {"Enter reveals the last: to random",   enter,   "Command11", "", "Text15"},
        {"Tab to the first solution",           tab,     "Command12", "", ""},
        {"back to random",                      backtab, "Command11", "", ""},
        {"Esc leaves",                          esc,     "",          "", ""},
    });
    // clang-format on
    QCOMPARE(w.result(), int(QDialog::Rejected));
}

// One question from スタート to the right answer: a wrong answer after hint 1 and after hint 2,
// all four hints, a wrong answer after hint 4, then the right one.
void KeyboardTest::wholeQuizQuestionByKeys()
{
    quiz::Mondai2 w(nullptr, tables());
    w.load();
    activate(w);
    form::Form& f = w.form();
    f.get<QAbstractButton>("Check1")->setChecked(false); // no sound device is needed
    f.widget("Command10")->setFocus();
    QCOMPARE(focusName(&w), QStringLiteral("Command10"));
    const Key tab{Qt::Key_Tab}, backtab{Qt::Key_Backtab, Qt::ShiftModifier}, space{Qt::Key_Space},
        enter{Qt::Key_Return}, esc{Qt::Key_Escape};
    // clang-format off
    walk(w, {
        {"Space starts: on to hint 1",                         space,   "Command11", "",       "Command10"},
        {"Enter opens hint 1: on to hint 2",                   enter,   "Command12", "",       "Command11"},
        {"Tab to the first answer",                            tab,     "Command1",  "",       ""},
        {"Enter answers 食塩水, wrong: back to hint 2",         enter,   "Command12", "hazure", "Command1"},
        {"Space opens hint 2: on to hint 3",                   space,   "Command13", "",       "Command12"},
        {"Tab passes the hidden answer",                       tab,     "Command2",  "",       ""},
        {"Enter answers 砂糖水, wrong: back to hint 3",         enter,   "Command13", "hazure", "Command2"},
        {"Enter opens hint 3: on to hint 4",                   enter,   "Command14", "",       "Command13"},
        {"Enter opens hint 4: on to the first answer left",    enter,   "Command3",  "",       "Command14"},
        {"Tab to the next answer",                             tab,     "Command4",  "",       ""},
        {"Enter answers 硫酸銅水溶液, wrong: first answer left", enter,   "Command3",  "hazure", "Command4"},
        {"Enter answers 炭酸水, right: back to スタート",        enter,   "Command10", "atari",  "Command3"},
        {"Tab to 戻る",                                         tab,     "Command19", "",       ""},
        {"Shift+Tab back to スタート",                           backtab, "Command10", "",       ""},
        {"Esc leaves",                                         esc,     "",          "",       ""},
    });
    // clang-format on
}

void KeyboardTest::enterPressesOnlyAFocusedButtonInTheQuiz_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("then"); // where the focus is after Enter
    QTest::newRow("on スタート") << "Command10"
                                 << "Command11";
    QTest::newRow("on the sound check box") << "Check1"
                                            << "Check1";
    QTest::newRow("on the cover") << "cover"
                                  << "cover";
}

void KeyboardTest::enterPressesOnlyAFocusedButtonInTheQuiz()
{
    QFETCH(QString, focus);
    QFETCH(QString, then);
    quiz::Mondai2 w(nullptr, tables());
    w.load();
    activate(w);
    form::Form& f = w.form();
    const QByteArray name = focus.toLatin1();
    f.widget(name.constData())->setFocus();
    QTest::keyClick(w.windowHandle(), Qt::Key_Enter);
    QCOMPARE(focusName(&w), then);
    QCOMPARE(f.isTicked("Check1"), true); // Enter is no Space: it does not untick the box
    QCOMPARE(f.isReachable("Command11"), focus == QLatin1String("Command10"));
}

void KeyboardTest::aboutClosesWithEnterOnOk()
{
    QWidget owner;
    app::Ver ver(&owner);
    activate(ver);
    QCOMPARE(focusName(&ver), QStringLiteral("Command1"));
    QTest::keyClick(ver.windowHandle(), Qt::Key_Escape); // Esc answers nothing in About
    QVERIFY(ver.isVisible());
    QTest::keyClick(ver.windowHandle(), Qt::Key_Return);
    QVERIFY(!ver.isVisible());
    QCOMPARE(ver.result(), int(QDialog::Accepted));
}

// The focused control carries the style's focus mark even when the focus got there without a
// Tab (the window's first focus, or a handler moving it on), on the coloured windows too.
void KeyboardTest::focusedButtonsAndCheckBoxAreMarked()
{
    quiz::Mondai2 quiz(nullptr, tables());
    quiz.load();
    activate(quiz);
    form::Form& q = quiz.form();
    QVERIFY(markedWhenFocused(q.widget("Command10"), q.widget("Command19")));
    QVERIFY(markedWhenFocused(q.widget("Check1"), q.widget("Command19")));
    QVERIFY(markedWhenFocused(q.widget("Command19"), q.widget("Command10")));
    quiz.close();

    practice::Mondai1 practice(nullptr, tables());
    practice.load();
    activate(practice);
    form::Form& p = practice.form();
    QVERIFY(markedWhenFocused(p.widget("Command11"), p.widget("Command19")));
    QVERIFY(markedWhenFocused(p.widget("Command19"), p.widget("Command11")));
}

QTEST_MAIN(KeyboardTest)
#include "test_keyboard.moc"
