/*
 * Opens the program's windows, brings them into a state by clicking their controls, and checks
 * what the accessibility interfaces then say: names, roles, reading order, the chart's table, and
 * the events sent. The expected texts rest on a fixed fixture file and on a fake clock set so that
 * the quiz asks the same question at each start. Most tests go through open, which returns a shown
 * window with its buttons already pressed, and compare the accessibility tree with what the form
 * itself reports as reachable. EventLog collects events where the platform delivers them, so the
 * checks that need events depend on the bus being active.
 */
#include "gui.h"
#include "seams.h"
#include "testsupport.h"

#include "app/mainwindow.h"
#include "app/ver.h"
#include "data/loaddata.h"
#include "data/pickrandom.h"
#include "data/studytables.h"
#include "form/fonts.h"
#include "form/form.h"
#include "platform/clock.h"
#include "practice/mondai1.h"
#include "quiz/mondai2.h"
#include "quiz/popup.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>
#include <memory>

// What a screen reader finds, asked in-process through the toolkit's accessibility
// interfaces, the same ones the desktop's accessibility bus hands out.
namespace {

// The fixture's heading record: every other cell of a solution's record reads
// "<name>：<heading>".
const QStringList kHeads = {QStringLiteral("水溶液"),  QStringLiteral("溶けているもの"),
                            QStringLiteral("色"),      QStringLiteral("におい"),
                            QStringLiteral("性質"),    QStringLiteral("リトマス紙"),
                            QStringLiteral("BTB溶液"), QStringLiteral("蒸発させると"),
                            QStringLiteral("炎の色"),  QStringLiteral("その他")};

// The practice and quiz windows are built on this one object. As a function static it outlives
// each window a test opens.
data::StudyTables& tables()
{
    static data::StudyTables t;
    return t;
}

// Every interface below root, depth first, as a screen reader walks the tree.
void walkTree(QAccessibleInterface* root, QList<QAccessibleInterface*>& out, int depth = 0)
{
    // A null child ends its branch. The depth limit stops the walk if the interfaces ever form a
    // loop, which would otherwise recurse without end.
    if (!root || depth > 20)
        return;
    out << root;
    for (int i = 0; i < root->childCount(); ++i)
        walkTree(root->child(i), out, depth + 1);
}

QList<QAccessibleInterface*> tree(QWidget* window)
{
    QList<QAccessibleInterface*> out;
    walkTree(QAccessible::queryAccessibleInterface(window), out);
    return out;
}

// Gives null when the control is not in the tree, which is itself a result the tests use. Asking
// queryAccessibleInterface for the widget instead would answer for a covered control too, so it
// cannot show that a reader gets there. Interfaces with no object behind them are passed over.
QAccessibleInterface* inTree(QWidget* window, const QString& objectName)
{
    for (QAccessibleInterface* i : tree(window))
        if (i->object() && i->object()->objectName() == objectName)
            return i;
    return nullptr;
}

// All a reader can get out of an interface: its name, value, description and text.
QStringList readable(QAccessibleInterface* i)
{
    QStringList out{i->text(QAccessible::Name), i->text(QAccessible::Value),
                    i->text(QAccessible::Description)};
    if (QAccessibleTextInterface* t = i->textInterface())
        out << t->text(0, t->characterCount());
    return out;
}

// The form's controls a pupil can reach that carry something to read or press, by their names.
QStringList reachableControls(QWidget* window, const form::Form& f)
{
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QByteArray n = w->objectName().toLatin1();
        // A named widget counts only if the form gives back the same widget for that name, which
        // leaves out inner parts of controls and other namesakes.
        if (n.isEmpty() || f.widget(n.constData()) != w || !f.isReachable(n.constData()))
            continue;
        const auto* label = qobject_cast<QLabel*>(w);
        // Buttons, edit boxes and group boxes count as they are. A label counts only with text and
        // no picture, so lines, shapes and pictures drop out here, and the tree is expected to
        // leave them out as well.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QGroupBox*>(w) ||
            (label && !label->text().isEmpty() && label->pixmap().isNull()))
            out << w->objectName();
    }
    // Sorted because findChildren follows the object tree and not the reading order; the caller
    // sorts its own list the same way before comparing.
    out.sort();
    return out;
}

// The accessibility events the toolkit sends while this lives, in place of the platform's.
class EventLog {
public:
    struct Event {
        QAccessible::Event type;
        // A QPointer, since the object may be deleted before the test looks at the event; it then
        // reads as null.
        QPointer<QObject> object;
        QString text; // what a text event carries
    };
    EventLog()
    {
        // The update handler is a plain function pointer and cannot capture this, so it finds the
        // log through a static. That allows one EventLog at a time: a second would take over the
        // events, and its destructor would clear the pointer for both.
        s_log = this;
        QAccessible::setActive(true); // as when a reader has asked for the bus
        QAccessible::installUpdateHandler([](QAccessibleEvent* e) {
            if (!s_log)
                return;
            QString text;
            // The text is carried by a different event class for each of these types, so the type
            // decides the cast. For other events it stays empty, and only their type and object
            // are kept.
            if (e->type() == QAccessible::TextUpdated)
                text = static_cast<QAccessibleTextUpdateEvent*>(e)->textInserted();
            else if (e->type() == QAccessible::TextInserted)
                text = static_cast<QAccessibleTextInsertEvent*>(e)->textInserted();
            else if (e->type() == QAccessible::TextRemoved)
                text = static_cast<QAccessibleTextRemoveEvent*>(e)->textRemoved();
            s_log->events.push_back({e->type(), e->object(), text});
        });
    }
    ~EventLog()
    {
        // Passing null gives the events back to the platform's own handling.
        QAccessible::installUpdateHandler(nullptr);
        QAccessible::setActive(false);
        s_log = nullptr;
    }
    std::vector<Event> events;

private:
    static inline EventLog* s_log = nullptr;
};

} // namespace

// Qt Test runs initTestCase once, and init before each test function and each of its data rows. A
// slot ending in _data supplies the rows for the slot of the same name without the ending. Since
// each row opens its own window, no row depends on the state another left behind.
class AccessTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void everyControlHasItsJapaneseNameAndRole_data();
    void everyControlHasItsJapaneseNameAndRole();
    void theTreeHoldsWhatCanBeReachedAndNothingElse_data();
    void theTreeHoldsWhatCanBeReachedAndNothingElse();
    void windowsReadInTheirOwnOrder_data();
    void windowsReadInTheirOwnOrder();
    void theAnswerCannotBeReadOrHeard();
    void anOpenedHintIsNamedByItsHeadingAndTold();
    void theChartIsOneTable();
    void aPopupIsNamedByItsWordAndOnlyAWrongAnswerWarns_data();
    void aPopupIsNamedByItsWordAndOnlyAWrongAnswerWarns();

private:
    // The window in a state: opened, then the buttons pressed in order.
    std::unique_ptr<QWidget> open(const QString& window, const QStringList& presses);

    // The time source set in initTestCase reads this string at each call, so assigning to it moves
    // the program's clock.
    QString m_clock = QStringLiteral("10:00:00");
    QString m_dataDir;
    // Lives as long as the test object, so a message box asked for in any test is answered at once
    // and does not block the run.
    testsupport::RecordedSeams m_seams;
    QWidget m_owner;
};

void AccessTest::initTestCase()
{
    form::setUpApplication(*qApp);
    m_dataDir = testsupport::scratch() + QStringLiteral("/accessdata");
    QDir().mkpath(m_dataDir);
    data::setDataFolder(m_dataDir);
    platform::setTimeSource([this] { return m_clock; });
    // Question 炭酸水 (record 4, answer button Command3) for every start.
    for (int i = 0; i < 3600 && data::pickrandom(1, 7) != 3; ++i)
        m_clock = QStringLiteral("10:%1:%2")
                      .arg(i / 60, 2, 10, QLatin1Char('0'))
                      .arg(i % 60, 2, 10, QLatin1Char('0'));
    QCOMPARE(data::pickrandom(1, 7), 3);
}

void AccessTest::init()
{
    const QString file = m_dataDir + QStringLiteral("/miretonadata.csv");
    // QFile::copy does not overwrite, so the earlier copy has to go first. Each row thus starts
    // from the fixture's data, whatever the row before did to the file.
    QFile::remove(file);
    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("quiz/miretonadata.csv")), file));
    m_seams.clear();
}

// Opens the window named and clicks the controls in presses in order. A name other than mondai1,
// mondai2 or ver gives the main window. Returns null if the window does not get on screen in time,
// so callers check the result before using it. The caller owns the window, which closes with the
// pointer.
std::unique_ptr<QWidget> AccessTest::open(const QString& window, const QStringList& presses)
{
    std::unique_ptr<QWidget> w;
    if (window == QLatin1String("mondai1")) {
        auto p = std::make_unique<practice::Mondai1>(nullptr, tables());
        p->load();
        w = std::move(p);
    } else if (window == QLatin1String("mondai2")) {
        auto q = std::make_unique<quiz::Mondai2>(nullptr, tables());
        q->load();
        // The sound box is unchecked before the window is shown, so the presses that follow run
        // with it off.
        q->form().get<QAbstractButton>("Check1")->setChecked(false);
        w = std::move(q);
    } else if (window == QLatin1String("ver")) {
        w = std::make_unique<app::Ver>(&m_owner);
    } else {
        w = std::make_unique<app::MainWindow>();
    }
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    // Presses are clicked only in a FormWindow; for any other window they would be dropped without
    // a word.
    if (auto* fw = qobject_cast<form::FormWindow*>(w.get())) {
        // Pressing an answer can bring up a modal popup, and the click does not return until that
        // popup has closed. The watch, in its quick mode, shortens the wait, and it must be alive
        // before the first press.
        testsupport::ModalWatch popups;
        for (const QString& p : presses)
            testsupport::clickAt(w.get(), fw->form(), p.toLatin1().constData());
    }
    return w;
}

void AccessTest::everyControlHasItsJapaneseNameAndRole_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QString>("control"); // empty: the window itself
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");

    // Two states that several rows share: a solution chosen in the practice window, and the quiz
    // started with its first hint opened. The same control name can mean different things in the
    // two windows, so a press makes sense only together with its window.
    const QStringList chosen{QStringLiteral("Command12")};
    const QStringList hint1{QStringLiteral("Command10"), QStringLiteral("Command11")};
    auto row = [](const char* tag, const char* window, const QStringList& presses, const char* control,
                  QAccessible::Role role, const QString& name) {
        // The role travels as an int, the type of its column, and is compared as one in the test.
        QTest::newRow(tag) << QString::fromLatin1(window) << presses << QString::fromLatin1(control)
                           << int(role) << name;
    };
    const auto B = QAccessible::Button, T = QAccessible::EditableText;
    // clang-format off
    row("practice window",           "mondai1", {},     "",          QAccessible::Dialog, "暗記練習");
    row("practice cover",            "mondai1", {},     "cover",     T, "案内");
    row("practice random button",    "mondai1", {},     "Command11", B, "ランダム暗記");
    row("practice solution button",  "mondai1", {},     "Command15", B, "硫酸銅水溶液");
    row("practice back",             "mondai1", {},     "Command19", B, "戻る");
    row("practice banner",           "mondai1", chosen, "Text25",    T, "説明");
    // Controls and headings run in step, with headings counted from 0: Command2 reveals kHeads[1]
    // and Command10 reveals kHeads[9]. In the same way Text6 holds kHeads[5], and Text15 is the
    // mask that lies over it.
    row("practice first →",          "mondai1", chosen, "Command2",  B, kHeads[1] + "を表示");
    row("practice last →",           "mondai1", chosen, "Command10", B, kHeads[9] + "を表示");
    row("practice mask",             "mondai1", chosen, "Text15",    T, kHeads[5] + "の答えを書く欄");
    row("practice caption box",      "mondai1", chosen, "Textd4",    T, "項目名");
    row("practice name row",         "mondai1", chosen, "Text1",     T, kHeads[0]);
    row("practice value box",        "mondai1", {"Command12", "Command6"}, "Text6", T, kHeads[5]);
    row("quiz window",               "mondai2", {},     "",          QAccessible::Dialog, "４ヒントクイズ");
    row("quiz start",                "mondai2", {},     "Command10", B, "スタート");
    row("quiz cover",                "mondai2", {},     "cover",     T, "案内");
    row("quiz blank over answers",   "mondai2", {},     "Text10",    T, "空欄");
    row("quiz blank over answer row","mondai2", {},     "Text19",    T, "空欄");
    row("quiz sound",                "mondai2", {},     "Check1",    QAccessible::CheckBox, "サウンドあり");
    row("quiz back",                 "mondai2", {},     "Command19", B, "戻る");
    row("quiz banner",               "mondai2", hint1,  "Text25",    T, "説明");
    row("quiz first hint",           "mondai2", {"Command10"}, "Command11", B, "第１ヒント");
    row("quiz card mask",            "mondai2", {"Command10"}, "Text11",    T, "伏せたカード1");
    row("quiz last card mask",       "mondai2", {"Command10"}, "Text18",    T, "伏せたカード8");
    row("quiz second hint",          "mondai2", hint1,  "Command12", B, "第２ヒント");
    row("quiz hint banner",          "mondai2", hint1,  "Text24",    T, "ヒントの案内");
    row("quiz answer",               "mondai2", hint1,  "Command6",  B, "アンモニア水");
    // Command1 is a wrong answer to the fixed question, so a popup comes and goes within open; the
    // note is looked for after it has closed.
    row("quiz next hint note",       "mondai2", {"Command10", "Command11", "Command1"}, "Text20", T, "案内");
    row("About window",              "ver",     {},     "",          QAccessible::Dialog, "バージョン情報");
    row("About OK",                  "ver",     {},     "Command1",  B, "OK");
    row("About title",               "ver",     {},     "Label1",    QAccessible::StaticText, "ミレトナ");
    row("main window",               "zodezazazeve", {}, "",         QAccessible::Window, "ミレトナ");
    row("main practice",             "zodezazazeve", {}, "Command8", B, "暗記練習");
    row("main quiz",                 "zodezazazeve", {}, "Command1", B, "４ヒントクイズ");
    row("menu item, no access key",  "zodezazazeve", {}, "endme",    QAccessible::MenuItem, "終了");
    row("About menu item",           "zodezazazeve", {}, "verme",    QAccessible::MenuItem, "バージョン情報");
    row("menu",                      "zodezazazeve", {}, "faileme",  QAccessible::PopupMenu, "ファイル");
    // clang-format on
}

void AccessTest::everyControlHasItsJapaneseNameAndRole()
{
    QFETCH(QString, window);
    QFETCH(QStringList, presses);
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    const auto w = open(window, presses);
    QVERIFY(w);
    // An empty control means the window itself. For the others the search goes through the tree,
    // so the row also fails if the control has the right name but a reader could not get to it.
    QAccessibleInterface* i =
        control.isEmpty() ? QAccessible::queryAccessibleInterface(w.get()) : inTree(w.get(), control);
    QVERIFY2(i, qPrintable(control + QStringLiteral(" is not in the tree")));
    QCOMPARE(int(i->role()), role);
    QCOMPARE(i->text(QAccessible::Name), name);
}

void AccessTest::theTreeHoldsWhatCanBeReachedAndNothingElse_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("presses");
    QTest::newRow("practice before a choice") << "mondai1" << QStringList();
    QTest::newRow("practice, a row revealed") << "mondai1" << QStringList{"Command14", "Command5"};
    QTest::newRow("quiz waiting") << "mondai2" << QStringList();
    QTest::newRow("quiz started") << "mondai2" << QStringList{"Command10"};
    QTest::newRow("quiz hint 1") << "mondai2" << QStringList{"Command10", "Command11"};
    QTest::newRow("quiz blocked after a wrong answer")
        << "mondai2" << QStringList{"Command10", "Command11", "Command1"};
    // Command3 is the right answer for the question the clock was set to, given here after the
    // second hint.
    QTest::newRow("quiz after the right answer")
        << "mondai2" << QStringList{"Command10", "Command11", "Command12", "Command3"};
    QTest::newRow("About") << "ver" << QStringList();
}

// A screen reader walking the window finds exactly the controls a pupil can reach: nothing
// covered or hidden, no lines, shapes or pictures.
void AccessTest::theTreeHoldsWhatCanBeReachedAndNothingElse()
{
    QFETCH(QString, window);
    QFETCH(QStringList, presses);
    const auto w = open(window, presses);
    QVERIFY(w);
    // The cast is unchecked, so each row's window has to be a FormWindow. The rows use the
    // practice, quiz and About windows; adding another kind of window here would need a different
    // way to its form.
    const form::Form& f = static_cast<form::FormWindow*>(w.get())->form();
    QStringList found;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(w.get());
    // Looking at direct children is enough, because each is required below to have none of its
    // own.
    for (int c = 0; c < root->childCount(); ++c) {
        QAccessibleInterface* i = root->child(c);
        QVERIFY(i && i->isValid());
        // child and indexOfChild must undo each other, and the parent must lead back to the
        // window; a reader moves to neighbouring controls by these links.
        QCOMPARE(root->indexOfChild(i), c);
        QCOMPARE(i->parent()->object(), w.get());
        auto* widget = qobject_cast<QWidget*>(i->object());
        QVERIFY2(widget && widget->isVisible() && !i->state().invisible,
                 qPrintable(i->text(QAccessible::Name)));
        // A control is read whole: no viewport, scroll bar holder or other inner part of it.
        QVERIFY2(i->childCount() == 0, qPrintable(widget->objectName()));
        found << widget->objectName();
    }
    found.sort();
    // Comparing whole sorted lists catches both faults at once: a covered control that can still
    // be found and a reachable one that is missing.
    QCOMPARE(found, reachableControls(w.get(), f));
}

void AccessTest::windowsReadInTheirOwnOrder_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QStringList>("reading"); // the first names a reader meets
    const QString row2 = kHeads[1];
    // The sixteen names are the random button, the seven solutions, the back button and the
    // banner, then the rows. The name row is already shown, so it reads as caption and value. The
    // second row is still masked, so it reads as caption, mask and reveal button. The last entry
    // is the third row's caption.
    QTest::newRow("practice: the buttons, then row by row")
        << "mondai1" << QStringList{"Command12"} << QStringList{"ランダム暗記",  "食塩水",
                                                                "砂糖水",        "炭酸水",
                                                                "硫酸銅水溶液",  "塩酸",
                                                                "アンモニア水",  "石灰水",
                                                                "戻る",          "説明",
                                                                "項目名",        kHeads[0],
                                                                "項目名",        row2 + "の答えを書く欄",
                                                                row2 + "を表示", "項目名"};
    QTest::newRow("quiz: card by card, then the hint and the answers")
        << "mondai2" << QStringList{"Command10", "Command11", "Command12"} << QStringList{"空欄", "説明"};
}

void AccessTest::windowsReadInTheirOwnOrder()
{
    QFETCH(QString, window);
    QFETCH(QStringList, presses);
    QFETCH(QStringList, reading);
    const auto w = open(window, presses);
    QVERIFY(w);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(w.get());
    QStringList read;
    for (int c = 0; c < root->childCount(); ++c)
        read << root->child(c)->text(QAccessible::Name);
    // Only as many names as the row lists are compared, so the rest of the window may change
    // without touching this check.
    QCOMPARE(read.mid(0, reading.size()), reading);
    if (window == QLatin1String("mondai2")) {
        // Two cards open: each card's caption is followed by its own value, named alike.
        for (int i = 0; i + 1 < read.size(); ++i)
            if (read[i] == QLatin1String("項目名"))
                QVERIFY2(kHeads.contains(read[i + 1]), qPrintable(read[i + 1]));
        // With these two names fixed at the end, no caption can stand last without a value, a case
        // the loop above would let through.
        QCOMPARE(read.mid(read.size() - 2), (QStringList{"戻る", "サウンドあり"}));
    }
}

// After スタート the answer is in Text1 and the eight cells are filled, all out of sight: none
// of it can be read in the tree or is carried by an event, until a hint opens one cell.
void AccessTest::theAnswerCannotBeReadOrHeard()
{
    const auto w = open(QStringLiteral("mondai2"), {});
    QVERIFY(w);
    auto* quiz = static_cast<quiz::Mondai2*>(w.get());
    const form::Form& f = quiz->form();
    QAccessible::queryAccessibleInterface(quiz); // a reader that has seen the window
    // The events are looked at only with the accessibility bus up (the bus run); the tree
    // always.
    const bool listening = QAccessible::isActive();
    const QString answer = QStringLiteral("炭酸水");
    // Returns the offending texts and not a yes or no, so that a failed comparison with the empty
    // list prints what leaked.
    auto heard = [&answer](const EventLog& log) {
        QStringList out;
        for (const auto& e : log.events)
            if (e.text.contains(answer))
                out << e.text;
        return out;
    };
    // Looks through name, value, description and text of each interface in the tree, as gathered
    // by readable.
    auto readInTree = [&] {
        QStringList out;
        for (QAccessibleInterface* i : tree(quiz)) {
            if (qobject_cast<QAbstractButton*>(i->object()))
                continue; // the answer buttons bear every solution's name
            for (const QString& s : readable(i))
                if (s.contains(answer))
                    out << s;
        }
        return out;
    };
    {
        // This log ends with its block, before the next one is made, because the static pointer
        // serves one log at a time.
        EventLog log;
        testsupport::clickAt(quiz, f, "Command10");
        // Shows that the answer really is in the box. Without this the empty lists below would
        // also come from a quiz that had not started.
        QCOMPARE(f.text("Text1"), answer); // filled in
        QCOMPARE(readInTree(), QStringList());
        QCOMPARE(heard(log), QStringList());
        // Where events are delivered, some must have arrived; otherwise hearing nothing of the
        // answer would prove nothing.
        QVERIFY(!listening || !log.events.empty());
        // Not even the box's own interface, which a reader cannot reach, holds it.
        QVERIFY(!QAccessible::queryAccessibleInterface(f.widget("Text1"))
                     ->text(QAccessible::Value)
                     .contains(answer));
    }
    EventLog log;
    testsupport::clickAt(quiz, f, "Command11");
    // One cell is open now: its value, and the note on the next hint button, tell it.
    int open = 0;
    // Text2 to Text9 are the eight cells; Text1, the answer, is left out of the count.
    for (int field = 2; field <= 9; ++field)
        if (f.isReachable(QStringLiteral("Text%1").arg(field).toLatin1().constData()))
            ++open;
    QCOMPARE(open, 1);
    const QStringList read = readInTree();
    QVERIFY2(!read.isEmpty(), "the opened cell cannot be read");
    // What may now contain the answer is the opened cell, which begins with the solution's name
    // and a wide colon, or the note about it. A text of any other form means a second place gives
    // the answer away.
    for (const QString& s : read)
        QVERIFY2(s.startsWith(answer + QStringLiteral("：")) || s.startsWith(QStringLiteral("開いたヒント")),
                 qPrintable(s));
    QVERIFY(
        !QAccessible::queryAccessibleInterface(f.widget("Text1"))->text(QAccessible::Value).contains(answer));
}

// The hint's cell is named by its heading, and the control the focus moves on to tells what
// was opened; the next move takes that note away again.
void AccessTest::anOpenedHintIsNamedByItsHeadingAndTold()
{
    const auto w = open(QStringLiteral("mondai2"), {QStringLiteral("Command10")});
    QVERIFY(w);
    auto* quiz = static_cast<quiz::Mondai2*>(w.get());
    const form::Form& f = quiz->form();
    quiz->activateWindow();
    // The check of the application's focus widget further down needs an active window, and
    // activation arrives from the window system some time after it is asked for.
    QTRY_VERIFY(quiz->isActiveWindow());
    testsupport::clickAt(quiz, f, "Command11");
    int field = 0;
    for (int k = 8; k <= 9; ++k) // the first hint opens cell 8 or 9
        if (f.isReachable(QStringLiteral("Text%1").arg(k).toLatin1().constData()))
            field = k;
    QVERIFY(field);
    const QString value = QStringLiteral("Text%1").arg(field);
    QAccessibleInterface* cell = inTree(quiz, value);
    QVERIFY(cell);
    // Field numbers start at 1 and headings at 0. If cell 8 was opened, its name is kHeads[7],
    // 蒸発させると, and its value is 炭酸水：蒸発させると.
    QCOMPARE(cell->text(QAccessible::Name), kHeads[field - 1]);
    QCOMPARE(cell->text(QAccessible::Value), QStringLiteral("炭酸水：") + kHeads[field - 1]);
    QAccessibleTextInterface* text = cell->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("炭酸水：") + kHeads[field - 1]);
    QVERIFY(cell->state().readOnly && cell->state().multiLine);
    QCOMPARE(QApplication::focusWidget(), f.widget("Command12"));
    QAccessibleInterface* next = inTree(quiz, QStringLiteral("Command12"));
    QVERIFY(next && next->state().focused);
    QCOMPARE(next->text(QAccessible::Description),
             QStringLiteral("開いたヒント　%1：炭酸水：%1").arg(kHeads[field - 1]));
    testsupport::clickAt(quiz, f, "Command12");
    // Asked of the widget directly, so the check holds whether or not the used button is still in
    // the tree.
    QCOMPARE(QAccessible::queryAccessibleInterface(f.widget("Command12"))->text(QAccessible::Description),
             QString());
    QVERIFY(inTree(quiz, QStringLiteral("Command13"))
                ->text(QAccessible::Description)
                .startsWith("開いたヒント　"));
}

// The chart as a screen reader reads it: one table of seven rows and ten columns, the first
// the solutions' names heading their rows (so a row read cell by cell names its solution),
// headed by the properties, in reading order, with nothing but its cells in it.
void AccessTest::theChartIsOneTable()
{
    // This name matches none of the cases in open, which therefore builds the main window.
    const auto w = open(QStringLiteral("zodezazazeve"), {});
    QVERIFY(w);
    QAccessibleInterface* chart = inTree(w.get(), QStringLiteral("Frame1"));
    QVERIFY(chart);
    QCOMPARE(chart->role(), QAccessible::Table);
    QCOMPARE(chart->text(QAccessible::Name), QStringLiteral("水溶液の性質の表"));
    QAccessibleTableInterface* table = chart->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 7);
    QCOMPARE(table->columnCount(), 10);

    // Rows and columns count from 0, so this is the fifth solution. Column 0 holds the solutions'
    // names, and the cell is expected to be its own row header.
    QAccessibleInterface* name = table->cellAt(4, 0);
    QVERIFY(name && name->tableCellInterface());
    QCOMPARE(name->text(QAccessible::Name), QStringLiteral("塩　酸"));
    QCOMPARE(name->role(), QAccessible::Cell); // a cell of the row, so read with the row
    QCOMPARE(name->tableCellInterface()->rowHeaderCells().value(0), name);
    QVERIFY(name->tableCellInterface()->columnHeaderCells().isEmpty()); // the corner is blank
    QVERIFY(name->state().focusable);

    QAccessibleInterface* first = table->cellAt(0, 1);
    QVERIFY(first && first->tableCellInterface());
    // The cell at row 0, column 1 must lead to both of its headers: the property above it and the
    // solution to its left.
    QCOMPARE(first->text(QAccessible::Name), QStringLiteral("塩化ナトリウム（固体）"));
    QCOMPARE(first->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
             QStringLiteral("溶質（状態）"));
    QCOMPARE(first->tableCellInterface()->rowHeaderCells().value(0)->text(QAccessible::Name),
             QStringLiteral("食塩水"));
    QCOMPARE(table->columnDescription(7), QStringLiteral("加熱してかわかす"));
    QCOMPARE(table->rowDescription(4), QStringLiteral("塩　酸"));

    // Merged cells answer for each cell they span, labels and boxes alike.
    struct Merged {
        int row, lastRow, column;
        const char* text;
    };
    // Each entry gives the first and last row of a merged cell, its column and its text. For rows
    // 4 to 5 in column 3 both positions must return the same interface, with rowIndex 4 and
    // rowExtent 5 - 4 + 1 = 2; rows 0 to 2 give an extent of 3.
    for (const Merged& m : {Merged{0, 2, 2, "無色透明"}, Merged{5, 6, 4, "アルカリ性"},
                            Merged{4, 5, 3, "鼻をさすようなにおい（刺激臭）"},
                            Merged{4, 5, 7, "何も残らない。"}, Merged{1, 2, 8, "変化なし"}}) {
        QAccessibleInterface* top = table->cellAt(m.row, m.column);
        QVERIFY(top);
        QCOMPARE(table->cellAt(m.lastRow, m.column), top);
        QCOMPARE(top->text(QAccessible::Name), QString::fromUtf8(m.text));
        QCOMPARE(top->tableCellInterface()->rowIndex(), m.row);
        QCOMPARE(top->tableCellInterface()->rowExtent(), m.lastRow - m.row + 1);
        QCOMPARE(top->tableCellInterface()->columnIndex(), m.column);
        QVERIFY(chart->indexOfChild(top) >= 0);
    }
    // A box is its cell: the focus on it lands in the table.
    QAccessibleInterface* box =
        QAccessible::queryAccessibleInterface(w->findChild<QWidget*>(QStringLiteral("Text1")));
    // The widget and the table must share one interface, not two equal ones. Text1 is the merged
    // box for rows 4 and 5 of column 3 that the loop above has just checked.
    QCOMPARE(box, table->cellAt(4, 3));
    QCOMPARE(box->parent(), chart);
    QVERIFY(box->state().focusable);

    // Reading order: the column headers, then each solution and its row's cells.
    QStringList read;
    for (int i = 0; i < chart->childCount(); ++i) {
        QAccessibleInterface* c = chart->child(i);
        QVERIFY(c && c->tableCellInterface());
        QCOMPARE(chart->indexOfChild(c), i);
        // No labels, fills or lines: a box, drawn until first used, or its editor.
        QVERIFY(!c->object() || qobject_cast<QPlainTextEdit*>(c->object()) ||
                c->object()->inherits("form::LightTextArea"));
        QCOMPARE(c->childCount(), 0);
        QVERIFY2(!c->text(QAccessible::Name).isEmpty(), qPrintable(QString::number(i)));
        read << c->text(QAccessible::Name);
    }
    // Ten columns less the blank corner give 9 headers. Beside the 7 names lie 7 × 9 = 63
    // positions, and merging brings them down to 40 cells.
    QCOMPARE(read.size(),
             9 + 7 + 40); // headers, solutions, and the cells once each however many rows they span
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 10; ++c) {
            QAccessibleInterface* cell = table->cellAt(r, c);
            QVERIFY(cell);
            const QAccessibleTableCellInterface* ci = cell->tableCellInterface();
            // Each of the 70 positions must return a cell whose rows include it. The column has to
            // match exactly, so no cell may span two columns.
            QVERIFY(ci->rowIndex() <= r && r < ci->rowIndex() + ci->rowExtent() && ci->columnIndex() == c);
        }
    // After the 9 headers the first solution reads with all 9 of its cells. The second adds only
    // four, because its columns 2 to 6 belong to cells that began in the row above and were
    // already read there. Its last cell is empty and reads as 空欄.
    const QStringList start = {"溶質（状態）",
                               "色",
                               "におい",
                               "性質",
                               "リトマス紙",
                               "BTB溶液",
                               "加熱してかわかす",
                               "炎色反応",
                               "その他の性質",
                               "食塩水",
                               "塩化ナトリウム（固体）",
                               "無色透明",
                               "なし",
                               "中性",
                               "変化なし",
                               "緑　色",
                               "白い固体（食塩）が残る。",
                               "黄　色",
                               "硝酸銀水溶液を加えると、白くにごる。",
                               "砂糖水",
                               "砂糖（固体）",
                               "ねばりけのある物質が残る。",
                               "変化なし",
                               "空欄",
                               "炭酸水"};
    QCOMPARE(read.mid(0, start.size()), start);
    QCOMPARE(read.last(), QStringLiteral("二酸化炭素を通すと、白くにごる。硝酸銀水溶液を加えると褐色。"));
}

void AccessTest::aPopupIsNamedByItsWordAndOnlyAWrongAnswerWarns_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("popup");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("focusAfter");
    // After a wrong answer the focus is expected on the next hint button, after the right one on
    // the start button.
    QTest::newRow("wrong") << "Command1"
                           << "hazure"
                           << "残念" << int(QAccessible::AlertMessage) << "Command12";
    QTest::newRow("right") << "Command3"
                           << "atari"
                           << "正解" << int(QAccessible::Dialog) << "Command10";
}

void AccessTest::aPopupIsNamedByItsWordAndOnlyAWrongAnswerWarns()
{
    QFETCH(QString, answer);
    QFETCH(QString, popup);
    QFETCH(QString, word);
    QFETCH(int, role);
    QFETCH(QString, focusAfter);
    const auto w =
        open(QStringLiteral("mondai2"), {QStringLiteral("Command10"), QStringLiteral("Command11")});
    QVERIFY(w);
    auto* quiz = static_cast<quiz::Mondai2*>(w.get());
    // Made after the window is open, so it holds the events from the answer's click onwards.
    EventLog log;
    QString roleSeen, name, alertFrom;
    QStringList children;
    // Runs inside the popup's modal loop, while the click below is still under way. Results are
    // copied into strings because the popup has closed by the time they are compared. The role is
    // kept as text so that an empty string shows the callback was not reached.
    testsupport::ModalWatch watch([&](QDialog* d) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(d);
        roleSeen = QString::number(i->role());
        name = i->text(QAccessible::Name);
        for (int c = 0; c < i->childCount(); ++c)
            children << i->child(c)->text(QAccessible::Name);
        // Searching the log here, and not after the click, shows that the alert had been sent by
        // the time the popup was on screen.
        for (const auto& e : log.events)
            if (e.type == QAccessible::Alert && e.object)
                alertFrom = e.object->objectName();
    });
    // Returns after the popup has closed, so the strings filled by the callback are ready for the
    // checks.
    testsupport::clickAt(quiz, quiz->form(), answer.toLatin1().constData());
    QCOMPARE(watch.seen, QStringList{popup});
    // The mark is not read: a reader would say "times" or "white circle".
    QCOMPARE(children, QStringList{word});
    QCOMPARE(roleSeen, QString::number(role));
    QCOMPARE(name, word);
    // The popup closes before a reader has finished; the control the focus goes to tells the
    // result once, and no longer once the focus has left it.
    QWidget* next = quiz->form().widget(focusAfter.toLatin1().constData());
    // The window's own focusWidget is asked first, since it is known even while the window is
    // inactive. hasFocus below needs the window active, and only from real focus can moving away
    // clear the note.
    QTRY_COMPARE(quiz->focusWidget(), next);
    QCOMPARE(next->accessibleDescription(), word);
    quiz->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(quiz));
    QTRY_VERIFY(next->hasFocus());
    quiz->form().widget("Command19")->setFocus();
    QCOMPARE(next->accessibleDescription(), QString());
    // Comes after the checks that work without events, so a run without the bus still makes those
    // and skips just the last one.
    if (!QAccessible::isActive())
        QSKIP("the alert event is looked at on the accessibility bus (the bus run)");
    // For the right answer alertFrom must still be empty: that popup is a plain dialog and sends
    // no alert.
    QCOMPARE(alertFrom, role == QAccessible::AlertMessage ? popup : QString()); // sent as it appeared
}

// The test class is declared in a source file, so its generated meta-object code has to be
// included at the end of that file.
QTEST_MAIN(AccessTest)
#include "test_access.moc"
