/*
 * Drives the four-hint quiz window with real clicks and key presses and checks what a pupil could
 * then see, reach and hear. The tests steer the quiz's random picks through a fake clock: a pick
 * depends on the reading, so setting the clock chooses the question or the hint. Sound commands go
 * into a shared log, and message boxes and requests to end the program are recorded, so a test can
 * read them back after a click. A fresh copy of the fixture's data file and empty logs stand ready
 * before each test row, while one set of study tables is shared by the whole run.
 */
#include "gui.h"
#include "seams.h"
#include "testsupport.h"

#include "data/loaddata.h"
#include "data/pickrandom.h"
#include "data/studytables.h"
#include "form/fonts.h"
#include "form/form.h"
#include "platform/clock.h"
#include "platform/endprogram.h"
#include "platform/msgbox.h"
#include "platform/sound/mmcontrol.h"
#include "quiz/mondai2.h"
#include "quiz/popup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

using testsupport::clickAt;
using testsupport::ModalWatch;

// One instance serves every window the tests open, so a question read by one test is still in the
// tables when the next one starts. The tests must therefore not count on finding them empty.
data::StudyTables& quizTables()
{
    static data::StudyTables t; // what the main window keeps for the quiz window kind
    return t;
}

// Records 2 to 8 of the fixture, and its heading record. Every other cell of a solution's
// record reads "<name>：<heading>".
const QStringList kNames = {QStringLiteral("食塩水"), QStringLiteral("砂糖水"),
                            QStringLiteral("炭酸水"), QStringLiteral("硫酸銅水溶液"),
                            QStringLiteral("塩酸"),   QStringLiteral("アンモニア水"),
                            QStringLiteral("石灰水")};
// Both lists count from 0 while records and fields count from 1: field f has heading kHeads[f - 1]
// and record r has name kNames[r - 2]. Record 4, field 2 is thus kNames[2] and kHeads[1], and its
// cell must read "炭酸水：溶けているもの".
const QStringList kHeads = {QStringLiteral("水溶液"),  QStringLiteral("溶けているもの"),
                            QStringLiteral("色"),      QStringLiteral("におい"),
                            QStringLiteral("性質"),    QStringLiteral("リトマス紙"),
                            QStringLiteral("BTB溶液"), QStringLiteral("蒸発させると"),
                            QStringLiteral("炎の色"),  QStringLiteral("その他")};

// What the walk follows: every button, the banners, the covers.
const char* const kTracked[] = {"Command10", "Command11", "Command12", "Command13", "Command14", "Command1",
                                "Command2",  "Command3",  "Command4",  "Command5",  "Command6",  "Command7",
                                "Command19", "Check1",    "Text10",    "Text20",    "Text24",    "Text23",
                                "Text22",    "Text21",    "cover"};
// The order matters: kMasks[k - 1] lies over Text(k + 1) and Textd(k + 1), so Text11 hides cell 2
// and Text18 hides cell 9. The walk finds the card of an open mask by this index.
const char* const kMasks[] = {"Text11", "Text12", "Text13", "Text14", "Text15", "Text16", "Text17", "Text18"};
// The buttons whose shown state the walk compares. Command19 is left out here, as it is checked
// through kTracked alone.
const char* const kButtons[] = {"Command1", "Command2",  "Command3",  "Command4",  "Command5",  "Command6",
                                "Command7", "Command10", "Command11", "Command12", "Command13", "Command14"};

// Empty parts are dropped, so an empty text gives an empty list and a doubled blank between two
// joined literals does no harm.
QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A device that writes down what its control tells it, and when the control goes.
class RecordingDevice : public platform::SoundDevice {
public:
    // The log is held by reference, so it has to outlive the device. The factory passes the test
    // object's own list, which all devices share; the control's name at the head of each entry
    // tells them apart.
    RecordingDevice(QStringList& log, const QString& control) : m_log(log), m_control(control) {}
    // The entry made on destruction lets a test prove that a player went away with its popup, and
    // that it did so after the last command.
    ~RecordingDevice() override { m_log << m_control + QStringLiteral(" gone"); }
    void setDeviceType(const QString& type) override
    {
        m_log << m_control + QStringLiteral(" DeviceType ") + type;
    }
    void setFileName(const QString& name) override
    {
        m_log << m_control + QStringLiteral(" FileName ") + name;
    }
    void command(platform::SoundCommand command) override
    {
        m_log << m_control + QStringLiteral(" Command ") + QLatin1String(platform::commandName(command));
    }

private:
    QStringList& m_log;
    QString m_control;
};

QStringList soundOf(const QString& popup, const QString& file)
{
    const QString c = popup + QStringLiteral(".MMControl1 ");
    return {c + "Command close", c + "DeviceType waveaudio", c + "FileName " + file,
            c + "Command open",  c + "Command play",         c + "Command prev"};
}

// The names come out in the order of kTracked, so callers sort them before comparing with a row's
// expected list.
QStringList reachable(const form::Form& f)
{
    QStringList out;
    for (const char* n : kTracked)
        if (f.isReachable(n))
            out << QString::fromLatin1(n);
    return out;
}

// Centred to within the rounding of size halves (and of a frame, for a window that has one).
bool centredOn(const QWidget& window, const QWidget& owner, double slack = 1)
{
    // QRectF keeps the half pixels that QRect::center() would round away. A popup 297 wide centred
    // on a window 782 wide would start at 242.5; placed at 242 it is off by half a pixel, well
    // within the slack.
    const QPointF offset = QRectF(window.geometry()).center() - QRectF(owner.geometry()).center();
    return qAbs(offset.x()) <= slack && qAbs(offset.y()) <= slack;
}

// Takes the list by value, so the caller's own list keeps its order.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// Everything a pupil could tell apart: each widget's visibility and each control's text.
QStringList snapshot(const QWidget& window, const form::Form& f)
{
    QStringList out;
    // Widgets without a name, or with one the form does not know, are skipped, since the form
    // cannot be asked about them.
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        const QByteArray n = w->objectName().toUtf8();
        if (n.isEmpty() || !f.widget(n.constData()))
            continue;
        // Both the form's shown state and Qt's own visibility are noted, so a change in either one
        // alone shows up. The text is filled in last, so a percent sign in a caption is not taken
        // for a place marker.
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(w->objectName())
                   .arg(f.isShown(n.constData()))
                   .arg(w->isVisible())
                   .arg(f.text(n.constData()));
    }
    // Sorting makes the result independent of the order of the child widgets, which Qt changes
    // when a widget is raised or lowered.
    out.sort();
    return out;
}

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around every data row, also when the row
// fails. What a row does to the data file, the sound log or the recorded boxes is therefore gone
// before the next one. The clock is not put back: a test that needs a certain question sets it
// itself before it clicks the start button.
class QuizTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void walk_data();
    void walk();
    void hintsWithinOneSecondOpenACellEachFromTheirGroups_data();
    void hintsWithinOneSecondOpenACellEachFromTheirGroups();
    void keyboardReachesOnlyWhatCanBeSeen_data();
    void keyboardReachesOnlyWhatCanBeSeen();
    void popupsAreModalCentredAndCloseOnTime_data();
    void popupsAreModalCentredAndCloseOnTime();
    void backClosesThePlayersThatExist_data();
    void backClosesThePlayersThatExist();
    void opensModallyOverItsOwnerAsLaidOutEveryTime();
    void answersCompareTheProgramsCaption_data();
    void answersCompareTheProgramsCaption();
    void vanishedDataFileLeavesTheWindowAsItWas_data();
    void vanishedDataFileLeavesTheWindowAsItWas();
    void missingDataFileAtLoadEndsTheProgram();
    void preparedFirstOpeningReadsNothingAndLeavesNothing();

private:
    // A quiz shown (not modally) with its load done, the clock at question q's reading.
    std::unique_ptr<quiz::Mondai2> openQuiz();
    // Besides returning the reading, this leaves m_clock set to it, which the walk relies on.
    QString readingFor(int lo, int hi, int value);
    // Picks 3 out of 1 to 7, and a pick p loads record p + 1, here record 4. The clock then stands
    // still, so the later hint picks of the same test are fixed as well.
    void setQuestion1() { m_clock = m_q1; } // 炭酸水, Command3
    QString dataFile() const { return m_dataDir + QStringLiteral("/miretonadata.csv"); }

    QString m_dataDir;
    // What the installed time source answers. It moves only when a test sets it, so clicks made
    // one after the other see the same second.
    QString m_clock = QStringLiteral("10:00:00");
    QString m_q1;
    // Filled by the recording devices through their reference, in the order of the calls. Tests
    // clear it just before the step they look at.
    QStringList m_sound;
    // Holds the message boxes and the calls to end the program that the quiz asked for, so a test
    // can count them and go on running.
    testsupport::RecordedSeams m_seams;
    std::unique_ptr<ModalWatch> m_quickPopups; // for the tests not about the popups' times
};

void QuizTest::initTestCase()
{
    form::setUpApplication(*qApp);
    m_dataDir = testsupport::scratch() + QStringLiteral("/quizdata");
    QDir().mkpath(m_dataDir);
    data::setDataFolder(m_dataDir);
    // The time source has to be in place before readingFor runs below, since its search works by
    // changing m_clock and drawing again.
    platform::setTimeSource([this] { return m_clock; });
    platform::setSoundDeviceFactory(
        [this](const QString& control) { return std::make_unique<RecordingDevice>(m_sound, control); });

    // Found by search instead of written down, so the tests do not depend on the exact numbers the
    // generator gives for a reading.
    m_q1 = readingFor(1, 7, 3);
    QVERIFY(!m_q1.isEmpty());
}

// A reading of the clock at which pickrandom(lo, hi) gives value. pickrandom reseeds from the
// clock on every call, so the reading fixes what it gives.
QString QuizTest::readingFor(int lo, int hi, int value)
{
    // Tries the 3600 readings from 10:00:00 to 10:59:59; i = 75, for example, gives 10:01:15. The
    // first match wins. If none fits, the result is empty and the clock is left at the last
    // reading tried, so callers check for an empty string.
    for (int i = 0; i < 3600; ++i) {
        m_clock = QStringLiteral("10:%1:%2")
                      .arg(i / 60, 2, 10, QLatin1Char('0'))
                      .arg(i % 60, 2, 10, QLatin1Char('0'));
        if (data::pickrandom(lo, hi) == value)
            return m_clock;
    }
    return {};
}

void QuizTest::init()
{
    // One of these two lines does the work: the first removes a file, the second a folder that a
    // row has put in its place. The path must be free, because QFile::copy does not overwrite an
    // existing target.
    QFile::remove(dataFile());
    QDir(dataFile()).removeRecursively();
    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("quiz/miretonadata.csv")), dataFile()));
    m_sound.clear();
    m_seams.clear();
    // Tests replay many popups on the way to the state they check, and this watch keeps those from
    // costing their real times. A test about the times drops it.
    m_quickPopups = std::make_unique<ModalWatch>();
}

// Gives the file back the permissions that the "unreadable" row takes away. The result is ignored,
// because some tests end with no file at all.
void QuizTest::cleanup() { QFile(dataFile()).setPermissions(QFile::ReadOwner | QFile::WriteOwner); }

// Loads before showing, as the program's tables and captions must be in place when the window
// appears. A window that does not come up gives null, since QVERIFY returns without a value and
// cannot be used here; the callers check instead.
std::unique_ptr<quiz::Mondai2> QuizTest::openQuiz()
{
    auto w = std::make_unique<quiz::Mondai2>(nullptr, quizTables());
    w->load();
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    return w;
}

// A walk through the states of the quiz, clicking where a pupil clicks; each row sets the
// clock so that the pick of its step gives "pick". Every row opens a window of its own and
// first replays the steps of the rows before it since the last opening, so that any row can
// run alone. Question 1 is 炭酸水 (Command3) with hints opening cells 8, 3, 5, 2; question 2
// is アンモニア水 (Command6), cells 9, 4, ended after hint 2; question 3 is 食塩水 (Command1),
// cells 8, 4, 7, 2, started with the third hint button left shown by question 2.
void QuizTest::walk_data()
{
    QTest::addColumn<QStringList>("before"); // the steps replayed first: "pick click"
    QTest::addColumn<int>("pick");           // what the step's pickrandom gives
    QTest::addColumn<QString>("click");      // empty: open a new window
    QTest::addColumn<QString>("popup");
    QTest::addColumn<QStringList>("reach");  // of kTracked
    QTest::addColumn<QStringList>("opened"); // masks hidden
    QTest::addColumn<QStringList>("shown");  // buttons the handlers left shown, covered or not

    const QStringList all7 = words("Command1 Command2 Command3 Command4 Command5 Command6 Command7");
    // Shared by the calls of row below and grown by them, so the order of the rows is part of the
    // test: moving or removing one changes what the later rows replay.
    QStringList steps;
    auto row = [&steps](const char* name, int pick, const char* click, const char* popup, const char* reach,
                        const char* opened, const char* shown) {
        // An empty click stands for a new window, so nothing done before it is replayed.
        if (!*click)
            steps.clear();
        // The three lists of names are sorted here, once, so that the walk can compare them with
        // its own sorted findings.
        QTest::newRow(name) << steps << pick << QString::fromUtf8(click) << QString::fromUtf8(popup)
                            << sorted(words(reach)) << sorted(words(opened)) << sorted(words(shown));
        // Added after the row is written, so a row replays what came before it and not its own
        // click. The row "hint 1 opens cell 8 or 9" gets "3 Command10" and "0 Command1", then
        // makes its own click with pick 7. A pick of 0 means that the clock is left alone.
        if (*click)
            steps << QStringLiteral("%1 %2").arg(pick).arg(QString::fromUtf8(click));
    };
    const char* const B = "Command19 Check1 ";
    // Kept in a named QByteArray so that the pointer handed to row stays valid for the rows that
    // use it.
    const QByteArray waiting = QByteArray(B) + "Command10 Text10 cover";
    // Command11 is shown but not reachable, because the cover lies over it. That difference is why
    // the table has both a "reach" and a "shown" column.
    row("opened: waiting", 0, "", "", waiting, "", "Command10 Command11");
    // Pick 3 loads record 4, so Command3 is the right answer up to the next start. The seven
    // answers are shown but stay out of reach until a hint has been opened.
    row("start", 3, "Command10", "", "Command19 Check1 Command11 Text10", "",
        "Command11 Command1 Command2 Command3 Command4 Command5 Command6 Command7");
    row("an answer before the first hint is not possible", 0, "Command1", "",
        "Command19 Check1 Command11 Text10", "",
        "Command11 Command1 Command2 Command3 Command4 Command5 Command6 Command7");
    // A hint's pick p takes away mask Text(10 + p) and opens cell p + 1: 7 removes Text17 and
    // opens cell 8. The later hints follow the same rule.
    row("hint 1 opens cell 8 or 9", 7, "Command11", "",
        "Command19 Check1 Command12 Text24 Command1 Command2 Command3 Command4 Command5 Command6 Command7",
        "Text17", "Command12 Command1 Command2 Command3 Command4 Command5 Command6 Command7");
    // The wrong button itself goes for the rest of the question. The other six stay shown, but
    // Text20 takes the place of the hint text and none of them can be reached.
    row("wrong after hint 1 blocks the row", 0, "Command1", "hazure", "Command19 Check1 Command12 Text20",
        "Text17", "Command12 Command2 Command3 Command4 Command5 Command6 Command7");
    // Command3 is the right answer, so a click that got through would bring up "atari". The empty
    // popup column shows that the row is really blocked.
    row("a second answer before the next hint is not possible", 0, "Command3", "",
        "Command19 Check1 Command12 Text20", "Text17",
        "Command12 Command2 Command3 Command4 Command5 Command6 Command7");
    row("hint 2 opens cell 3 or 4 and unblocks", 2, "Command12", "",
        "Command19 Check1 Command13 Text23 Command2 Command3 Command4 Command5 Command6 Command7",
        "Text17 Text12", "Command13 Command2 Command3 Command4 Command5 Command6 Command7");
    row("hint 3 opens cell 5, 6 or 7", 4, "Command13", "",
        "Command19 Check1 Command14 Text22 Command2 Command3 Command4 Command5 Command6 Command7",
        "Text17 Text12 Text14", "Command14 Command2 Command3 Command4 Command5 Command6 Command7");
    row("hint 4 opens cell 2", 1, "Command14", "",
        "Command19 Check1 Text21 Command2 Command3 Command4 Command5 Command6 Command7",
        "Text17 Text12 Text14 Text11", "Command2 Command3 Command4 Command5 Command6 Command7");
    // With no hint left there is nothing that could lift a block, so Text20 does not appear and
    // the pupil may go on trying.
    row("wrong after hint 4 leaves the row open", 0, "Command2", "hazure",
        "Command19 Check1 Text21 Command3 Command4 Command5 Command6 Command7", "Text17 Text12 Text14 Text11",
        "Command3 Command4 Command5 Command6 Command7");
    row("another wrong after hint 4", 0, "Command4", "hazure",
        "Command19 Check1 Text21 Command3 Command5 Command6 Command7", "Text17 Text12 Text14 Text11",
        "Command3 Command5 Command6 Command7");
    // Neither the masks nor the answer buttons are reset here: the four open cells and the answers
    // not yet used up keep their state beneath the cover until the next start.
    row("correct returns to waiting", 0, "Command3", "atari", waiting, "Text17 Text12 Text14 Text11",
        "Command10 Command3 Command5 Command6 Command7");
    row("the remaining answers cannot be reached", 0, "Command5", "", waiting, "Text17 Text12 Text14 Text11",
        "Command10 Command3 Command5 Command6 Command7");
    // Pick 6 loads record 7, アンモニア水. The start closes the four cells question 1 had opened and
    // brings back the three wrong answers that had gone.
    row("start 2 masks every cell and shows all seven", 6, "Command10", "",
        "Command19 Check1 Command11 Text10", "",
        "Command11 Command1 Command2 Command3 Command4 Command5 Command6 Command7");
    row("q2 hint 1", 8, "Command11", "",
        "Command19 Check1 Command12 Text24 Command1 Command2 Command3 Command4 Command5 Command6 Command7",
        "Text18", "Command12 Command1 Command2 Command3 Command4 Command5 Command6 Command7");
    row("q2 hint 2", 3, "Command12", "",
        "Command19 Check1 Command13 Text23 Command1 Command2 Command3 Command4 Command5 Command6 Command7",
        "Text18 Text13", "Command13 Command1 Command2 Command3 Command4 Command5 Command6 Command7");
    // Command13 was on offer when the answer came, and nothing hides it. The next rows follow this
    // leftover.
    row("correct after hint 2 leaves hint 3 shown under the cover", 0, "Command6", "atari", waiting,
        "Text18 Text13",
        "Command10 Command13 Command1 Command2 Command3 Command4 Command5 Command6 Command7");
    // Command11 and Command13 are both shown now, but only Command11 can be reached. A check of
    // the shown buttons alone would miss which one a click hits.
    row("start 3 shows the first hint over the third", 1, "Command10", "",
        "Command19 Check1 Command11 Text10", "",
        "Command11 Command13 Command1 Command2 Command3 Command4 Command5 Command6 Command7");
    row("q3 hint 1", 7, "Command11", "",
        "Command19 Check1 Command12 Text24 Command1 Command2 Command3 Command4 Command5 Command6 Command7",
        "Text17", "Command12 Command13 Command1 Command2 Command3 Command4 Command5 Command6 Command7");
    row("q3 hint 2", 3, "Command12", "",
        "Command19 Check1 Command13 Text23 Command1 Command2 Command3 Command4 Command5 Command6 Command7",
        "Text17 Text13", "Command13 Command1 Command2 Command3 Command4 Command5 Command6 Command7");
    // Command13 has now been used as a hint of its own, so the leftover from question 2 ends here.
    row("q3 hint 3", 6, "Command13", "",
        "Command19 Check1 Command14 Text22 Command1 Command2 Command3 Command4 Command5 Command6 Command7",
        "Text17 Text13 Text16", "Command14 Command1 Command2 Command3 Command4 Command5 Command6 Command7");
    // The joined text is a temporary, which lives until the call has ended; row copies it into a
    // QString before that.
    row("q3 hint 4", 1, "Command14", "",
        "Command19 Check1 Text21 Command1 Command2 Command3 Command4 Command5 Command6 Command7",
        "Text17 Text13 Text16 Text11", all7.join(QLatin1Char(' ')).toUtf8().constData());
    row("q3 correct", 0, "Command1", "atari", waiting, "Text17 Text13 Text16 Text11",
        "Command10 Command1 Command2 Command3 Command4 Command5 Command6 Command7");
}

// Brings a new window to the state before the row's step, makes that one click, then compares
// popups, reachable widgets, open masks and shown buttons, and last the contents of the cells.
void QuizTest::walk()
{
    QFETCH(QStringList, before);
    QFETCH(int, pick);
    QFETCH(QString, click);
    QFETCH(QString, popup);
    QFETCH(QStringList, reach);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, shown);

    struct Range {
        const char* button;
        int lo, hi;
    };
    // Sets the clock so that the pick of a click on button gives pick.
    auto clockFor = [this](const QString& button, int pick) {
        // These ranges must match the ones each button's handler draws from; with other bounds the
        // same reading could give another pick.
        for (const Range& r : {Range{"Command10", 1, 7}, Range{"Command11", 7, 8}, Range{"Command12", 2, 3},
                               Range{"Command13", 4, 6}, Range{"Command14", 1, 1}})
            if (button == QLatin1String(r.button) && pick > 0)
                return !readingFor(r.lo, r.hi, pick).isEmpty();
        // Reached for a pick of 0 or a button that draws nothing: the clock stays as it is, and
        // that counts as success. False comes back only when the hour holds no reading for the
        // pick.
        return true;
    };
    auto w = openQuiz();
    QVERIFY(w);
    form::Form& f = w->form();
    for (const QString& step : before) {
        const QStringList s = words(step.toUtf8().constData());
        QVERIFY(clockFor(s[1], s[0].toInt()));
        clickAt(w.get(), f, s[1].toLatin1().constData());
    }
    QVERIFY(clockFor(click, pick));
    // Made after the replay, so that it sees the popup of this row's click and not those of the
    // steps before.
    ModalWatch watch;
    if (!click.isEmpty())
        clickAt(w.get(), f, click.toLatin1().constData());

    QCOMPARE(watch.seen, popup.isEmpty() ? QStringList() : QStringList{popup});
    QCOMPARE(sorted(reachable(f)), reach);
    QStringList hiddenMasks;
    for (const char* m : kMasks)
        if (!f.isShown(m))
            hiddenMasks << QString::fromLatin1(m);
    QCOMPARE(sorted(hiddenMasks), opened);
    QStringList shownButtons;
    for (const char* b : kButtons)
        if (f.isShown(b))
            shownButtons << QString::fromLatin1(b);
    QCOMPARE(sorted(shownButtons), shown);

    // An open cell shows its card, caption and value; a masked one shows nothing of them.
    for (int k = 1; k <= 8; ++k) {
        // For k = 7 the mask is Text17 and the widgets are Text8 and Textd8. While the cover is up
        // no cell counts as open, even where its mask is hidden, as after a correct answer.
        const bool open = opened.contains(QString::fromLatin1(kMasks[k - 1])) && !f.isShown("cover");
        for (const QString& n : {QStringLiteral("Text%1"), QStringLiteral("Textd%1")}) {
            const QByteArray name = n.arg(k + 1).toLatin1();
            QVERIFY2(f.isReachable(name.constData()) == open, name.constData());
        }
    }
    // The answer row is filled from the question's record, and always kept out of sight.
    const int record = f.text("Text1").isEmpty() ? 1 : int(kNames.indexOf(f.text("Text1"))) + 2;
    // The cells are filled by the start button, so their text is compared on the rows that press
    // it with a known pick. The headings further down are compared on every row, even before the
    // first question.
    if (click == QLatin1String("Command10") && pick > 0) {
        QCOMPARE(record, pick + 1);
        for (int field = 2; field <= 9; ++field)
            QCOMPARE(f.text(QStringLiteral("Text%1").arg(field).toLatin1().constData()),
                     kNames[record - 2] + QStringLiteral("：") + kHeads[field - 1]);
    }
    for (int field = 1; field <= 9; ++field)
        QCOMPARE(f.text(QStringLiteral("Textd%1").arg(field).toLatin1().constData()), kHeads[field - 1]);
    // Text1 holds the answer itself, so it must stay out of reach in every state of the walk.
    QVERIFY(!f.isReachable("Text1") && !f.isReachable("Textd1"));
    QVERIFY(f.isReachable("Text19"));
}

// All four hints at one clock reading, so every pick reseeds alike: still one new cell per
// hint, each from its own group, the fourth always cell 2.
void QuizTest::hintsWithinOneSecondOpenACellEachFromTheirGroups_data()
{
    QTest::addColumn<QString>("reading");
    for (const char* r : {"00:00:00", "09:05:31", "12:34:56", "17:59:07", "23:59:59"})
        QTest::newRow(r) << QString::fromLatin1(r);
}

void QuizTest::hintsWithinOneSecondOpenACellEachFromTheirGroups()
{
    QFETCH(QString, reading);
    // Set once and left alone, so the start and the four hints draw from the same reading. A hint
    // that could pick from cells already open would then be likely to show itself.
    m_clock = reading;
    auto w = openQuiz();
    QVERIFY(w);
    form::Form& f = w->form();
    clickAt(w.get(), f, "Command10");
    // Matched to hints by index: the mask removed by hints[n] has to be one of groups[n].
    const QStringList groups[] = {words("Text17 Text18"), words("Text12 Text13"),
                                  words("Text14 Text15 Text16"), words("Text11")};
    const char* const hints[] = {"Command11", "Command12", "Command13", "Command14"};
    QStringList opened;
    for (int n = 0; n < 4; ++n) {
        clickAt(w.get(), f, hints[n]);
        QStringList now;
        for (const char* m : kMasks)
            if (!f.isShown(m))
                now << QString::fromLatin1(m);
        QCOMPARE(now.size(), n + 1);
        // What is left after taking out the earlier masks is the new one. At the third hint three
        // masks are hidden and two are known, so one of Text14 to Text16 must remain. If an old
        // mask had come back, two names would be left and the size check would fail.
        for (const QString& m : std::as_const(opened))
            now.removeOne(m);
        QCOMPARE(now.size(), 1);
        QVERIFY2(groups[n].contains(now[0]), qPrintable(now[0]));
        opened << now[0];
    }
}

// Tab goes round only what can be seen, in the window's order, and Space presses what Tab
// reached. Question 1 is 炭酸水 (Command3).
void QuizTest::keyboardReachesOnlyWhatCanBeSeen_data()
{
    QTest::addColumn<QStringList>("clicks");
    // The window's Tab order, read from Command19 round to the button before it, because the test
    // puts the focus there first.
    QTest::addColumn<QStringList>("cycle"); // the buttons and the check box, from Command19 on
    QTest::addColumn<QString>("space");
    QTest::addColumn<QString>("thenReached");

    QTest::newRow("waiting") << QStringList() << words("Command19 Check1 Command10") << "Command10"
                             << "Command11";
    QTest::newRow("no hint yet") << words("Command10") << words("Command19 Command11 Check1") << "Command11"
                                 << "Text24";
    QTest::newRow("hint 1")
        << words("Command10 Command11")
        << words("Command19 Command12 Command1 Command2 Command3 Command4 Command5 Command6 "
                 "Command7 Check1")
        << "Command2"
        << "Text20";
    // The answers still shown under the block must drop out of the Tab round too, or the keyboard
    // would get past what stops the mouse.
    QTest::newRow("blocked after a wrong answer")
        << words("Command10 Command11 Command1") << words("Command19 Command12 Check1") << "Command12"
        << "Text23";
    QTest::newRow("hint 4")
        << words("Command10 Command11 Command12 Command13 Command14")
        << words("Command19 Command1 Command2 Command3 Command4 Command5 Command6 Command7 Check1")
        << "Command3"
        << "Command10";
}

// Goes once round with Tab, checking every stop, then tabs on to one button and presses Space. A
// widget that only that press brings within reach shows that it had its effect.
void QuizTest::keyboardReachesOnlyWhatCanBeSeen()
{
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, cycle);
    QFETCH(QString, space);
    QFETCH(QString, thenReached);

    // The right answer has to be known: Command1 and Command2 must count as wrong and Command3 as
    // correct in the rows above.
    setQuestion1();
    auto w = openQuiz();
    QVERIFY(w);
    form::Form& f = w->form();
    for (const QString& c : clicks)
        clickAt(w.get(), f, c.toLatin1().constData());
    w->activateWindow();
    // Key events and the focus widget depend on the window being active, and activation may come a
    // little later than the call.
    QTRY_VERIFY(w->isActiveWindow());
    f.widget("Command19")->setFocus();

    // Silent stops: the cover, the blank boxes, the masks, the captions and the guide text.
    const QStringList silent =
        words("cover Text10 Text19 Text25 Text11 Text12 Text13 Text14 Text15 Text16 "
              "Text17 Text18 Textd1 Textd2 Textd3 Textd4 Textd5 Textd6 Textd7 Textd8 Textd9");
    QStringList buttons;
    // The limit of 80 stops ends the loop when the focus gets stuck or never comes back to the
    // first button.
    for (int i = 0; i < 80; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        const QByteArray name = focus->objectName().toLatin1();
        QVERIFY2(f.isReachable(name.constData()), name.constData());
        QVERIFY2(!silent.contains(focus->objectName()), name.constData());
        // Stops that are not buttons are checked like the rest but not listed, so the expected
        // round names buttons and the check box only.
        if (qobject_cast<QAbstractButton*>(focus)) {
            if (!buttons.isEmpty() && buttons.first() == focus->objectName())
                break;
            buttons << focus->objectName();
        }
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(buttons, cycle);

    // The first loop ended back on Command19, so this one starts from there and again gives up
    // after 80 steps.
    for (int i = 0; i < 80 && QApplication::focusWidget()->objectName() != space; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), space);
    // When the button is an answer, its popup is modal, so the key click returns after the popup
    // has closed and the result can be checked at once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(f.isReachable(thenReached.toLatin1().constData()));
}

void QuizTest::popupsAreModalCentredAndCloseOnTime_data()
{
    QTest::addColumn<QStringList>("clicks"); // before the answer
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<QString>("popup");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("word");

    const QStringList hint1 = words("Command10 Command11");
    const QColor red(0xFF, 0x80, 0x80), blue(0x80, 0x80, 0xFF);
    // The interval comes from the quiz's own constant, so the row follows a change of the popup's
    // time.
    QTest::newRow("wrong, sound on") << hint1 << "Command1" << true << "hazure" << quiz::kHazureMs << blue
                                     << "×"
                                     << "残念";
    QTest::newRow("wrong, sound off")
        << hint1 << "Command1" << false << "hazure" << quiz::kHazureMs << blue << "×"
        << "残念";
    QTest::newRow("correct, sound on")
        << hint1 << "Command3" << true << "atari" << quiz::kAtariMs << red << "○"
        << "正解";
    QTest::newRow("correct, sound off")
        << hint1 << "Command3" << false << "atari" << quiz::kAtariMs << red << "○"
        << "正解";
}

// Takes the state of the quiz at three moments, before the click, when the popup appears and when
// it hides, to prove that the answer's handler waits for the popup and changes the window
// afterwards.
void QuizTest::popupsAreModalCentredAndCloseOnTime()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, answer);
    QFETCH(bool, sound);
    QFETCH(QString, popup);
    QFETCH(int, interval);
    QFETCH(QColor, background);
    QFETCH(QString, mark);
    QFETCH(QString, word);

    setQuestion1();
    auto w = openQuiz();
    QVERIFY(w);
    form::Form& f = w->form();
    for (const QString& c : clicks)
        clickAt(w.get(), f, c.toLatin1().constData());
    // The box starts ticked, so one click turns the sound off. The comparison below makes sure of
    // both cases.
    if (!sound)
        clickAt(w.get(), f, "Check1");
    QCOMPARE(f.isTicked("Check1"), sound);
    m_sound.clear();

    const QByteArray pressed = answer.toLatin1();
    QElapsedTimer clock;
    // -1 stands for "has not happened", so a popup that never shows or never hides fails the time
    // checks.
    qint64 shownAt = -1, hiddenAt = -1;
    QStringList atShow, atHide;
    // What the quiz looks like while the popup is up and as it goes: the handler has not
    // gone on yet.
    auto quizState = [&f, &pressed] {
        return QStringList{QString::number(f.isShown(pressed.constData())),
                           QString::number(f.isShown("Text20")), QString::number(f.isShown("Command10")),
                           QString::number(f.isShown("Text10")), QString::number(f.isShown("cover"))};
    };
    // Hears the popup's hide event before the popup itself handles it. Returning false lets the
    // event go on, so the popup closes as it would without the spy.
    struct HideSpy : QObject {
        std::function<void()> onHide;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Hide && onHide)
                onHide();
            return false;
        }
    } hideSpy;
    hideSpy.onHide = [&] {
        // Keeps the first hide and ignores later ones, which would give too late a time.
        if (hiddenAt < 0) {
            hiddenAt = clock.elapsed();
            atHide = quizState();
        }
    };
    QStringList soundAtShow;
    m_quickPopups.reset(); // this test is about the popups' own times
    ModalWatch watch(
        [&](QDialog* d) {
            shownAt = clock.elapsed();
            atShow = quizState();
            // Copied while the popup has just come up, to show that the sound was already started
            // by then.
            soundAtShow = m_sound;
            d->installEventFilter(&hideSpy);
            QCOMPARE(d->objectName(), popup);
            QVERIFY(d->isModal());
            QVERIFY(d->windowFlags().testFlag(Qt::FramelessWindowHint));
            QCOMPARE(d->windowType(), Qt::Tool); // owned, so out of the taskbar
            QCOMPARE(d->size(), QSize(297, 113));
            QVERIFY2(centredOn(*d, *w), qPrintable(QStringLiteral("popup at %1,%2").arg(d->x()).arg(d->y())));
            QCOMPARE(d->grab().toImage().pixelColor(120, 8), background); // between the mark and the top edge
            QCOMPARE(d->findChild<QLabel*>(QStringLiteral("Label1"))->text(), mark);
            QCOMPARE(d->findChild<QLabel*>(QStringLiteral("Label2"))->text(), word);
            QTest::keyClick(d, Qt::Key_Escape); // only the timer closes a popup
            d->close();
            // Neither Escape nor close() may end the popup early. If one did, the lower bound on
            // hiddenAt would fail as well.
            QVERIFY(d->isVisible());
        },
        ModalWatch::Popups::RealTimes);
    const QStringList before = quizState();
    clock.start();
    clickAt(w.get(), f, pressed.constData());
    const qint64 returnedAt = clock.elapsed();

    QCOMPARE(watch.seen, QStringList{popup});
    QVERIFY2(shownAt >= 0 && shownAt < 500, qPrintable(QString::number(shownAt)));
    // A timer may fire late on a busy machine but not early, so the upper bound leaves 1500 ms to
    // spare and the lower one is exact.
    QVERIFY2(hiddenAt >= interval && hiddenAt < interval + 1500, qPrintable(QString::number(hiddenAt)));
    // The click returns no sooner than the popup hides, which shows that the handler was held up
    // by it.
    QVERIFY(returnedAt >= hiddenAt);
    QCOMPARE(atShow, before);
    if (popup == QLatin1String("atari")) {
        QCOMPARE(atHide, before); // closed first, then the start button comes back
        QVERIFY(f.isShown("Command10") && f.isShown("Text10") && f.isShown("cover"));
        QVERIFY(f.isReachable("Command10"));
    } else {
        QCOMPARE(atHide, before);
        // For a wrong answer the button goes and Text20 comes once the popup is away; at the
        // moment of hiding both were still as before.
        QVERIFY(!f.isShown(pressed.constData()) && f.isShown("Text20"));
    }
    const QStringList played = sound ? soundOf(popup, popup + QStringLiteral(".wav")) : QStringList();
    QCOMPARE(soundAtShow, played);
    // The device's end must come after the six commands, with nothing in between. With the sound
    // off the log stays empty, so no device was even made.
    QCOMPARE(m_sound,
             sound ? played + QStringList{popup + QStringLiteral(".MMControl1 gone")} : QStringList());
}

// Back stops the sound of a popup that exists and skips one that does not. A pupil cannot
// press it while a popup is up (the popup is modal), so the test presses it from inside.
void QuizTest::backClosesThePlayersThatExist_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("popup");
    QTest::newRow("while atari is up") << "Command3"
                                       << "atari";
    QTest::newRow("while hazure is up") << "Command1"
                                        << "hazure";
    QTest::newRow("no popup") << ""
                              << "";
}

void QuizTest::backClosesThePlayersThatExist()
{
    QFETCH(QString, answer);
    QFETCH(QString, popup);

    setQuestion1();
    auto w = openQuiz();
    QVERIFY(w);
    form::Form& f = w->form();
    clickAt(w.get(), f, "Command10");
    clickAt(w.get(), f, "Command11");
    m_sound.clear();
    QStringList duringPopup;
    // Starts as true so that the test fails if the callback is never run.
    bool quizShownAfterBack = true;
    ModalWatch watch([&](QDialog*) {
        // click() calls the button directly. A mouse event would be held back by the modal popup.
        f.get<QAbstractButton>("Command19")->click();
        duringPopup = m_sound;
        quizShownAfterBack = w->isVisible();
    });
    if (answer.isEmpty()) {
        clickAt(w.get(), f, "Command19");
        quizShownAfterBack = w->isVisible();
        QCOMPARE(m_sound, QStringList());
    } else {
        clickAt(w.get(), f, answer.toLatin1().constData());
        const QString c = popup + QStringLiteral(".MMControl1 ");
        // Back adds exactly one close to the popup's own six entries, and nothing for the other
        // popup, which does not exist.
        QCOMPARE(duringPopup,
                 soundOf(popup, popup + QStringLiteral(".wav")) + QStringList{c + "Command close"});
        // The player goes after Back has closed it, once its popup is taken down.
        QCOMPARE(m_sound, duringPopup + QStringList{c + "gone"});
    }
    QVERIFY(!quizShownAfterBack);
    QVERIFY(!w->isVisible());
    // Both popups must be gone as objects too, not merely hidden.
    QVERIFY(!w->atari() && !w->hazure());
}

void QuizTest::opensModallyOverItsOwnerAsLaidOutEveryTime()
{
    QWidget owner;
    owner.setGeometry(50, 40, 700, 500); // the quiz fits the offscreen screen (800 x 600) centred on it
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    // The second opening shows that nothing is carried over from the first, which ends with the
    // sound box unticked.
    for (int opening = 1; opening <= 2; ++opening) {
        // Set after the last check in the callback, so it stays false when the quiz does not open
        // or a check leaves the callback early.
        bool checked = false;
        ModalWatch watch([&](QDialog* d) {
            // Closed even when a check fails, so that a failure cannot hang the test.
            const auto closeAnyway = qScopeGuard([d] {
                if (d->isVisible())
                    d->reject();
            });
            auto* quiz = qobject_cast<quiz::Mondai2*>(d);
            QVERIFY(quiz);
            form::Form& f = quiz->form();
            QCOMPARE(d->windowTitle(), QStringLiteral("４ヒントクイズ"));
            QCOMPARE(d->windowModality(), Qt::ApplicationModal);
            QCOMPARE(d->size(), QSize(782, 479));
            d->activateWindow(); // the offscreen platform leaves that to the window manager
            QTRY_VERIFY(d->isActiveWindow());
            QVERIFY2(centredOn(*d, owner, 3),
                     qPrintable(QStringLiteral("quiz at %1,%2").arg(d->x()).arg(d->y())));
            QVERIFY(f.isTicked("Check1")); // ticked at every opening, whatever the last one left
            QCOMPARE(QApplication::focusWidget(), f.widget("Command10"));
            QCOMPARE(f.text("cover"), QStringLiteral("下のボタンを押して始めましょう。"));
            // The check box's own background, beyond its text, is the window's.
            QWidget* box = f.widget("Check1");
            QCOMPARE(box->grab().toImage().pixelColor(box->width() - 2, box->height() / 2),
                     QColor(0xC0, 0xC0, 0xFF));
            // Changes the box on purpose, so that the tick found at the next opening cannot be a
            // leftover.
            f.get<QCheckBox>("Check1")->setChecked(false);
            checked = true;
            // Escape closes the quiz, unlike its popups, and so lets openMondai2 below return.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        // Does not return until the quiz is closed; the checks above run from the watch in the
        // meantime.
        quiz::openMondai2(&owner, quizTables());
        QVERIFY2(checked, "the quiz did not open");
        QCOMPARE(watch.seen, QStringList{QStringLiteral("mondai2")});
    }
}

// The answer is checked against the caption the program gave the button, character for
// character, whatever a widget style shows on the button.
void QuizTest::answersCompareTheProgramsCaption_data()
{
    QTest::addColumn<QString>("display"); // what the button shows, if changed
    QTest::addColumn<QString>("answer");  // Text1, if changed
    QTest::addColumn<QString>("popup");
    QTest::newRow("the data file's spelling") << ""
                                              << ""
                                              << "atari";
    QTest::newRow("an accelerator mark on the button") << "炭酸水(&3)"
                                                       << ""
                                                       << "atari";
    QTest::newRow("a blank after the answer") << ""
                                              << "炭酸水 "
                                              << "hazure";
    QTest::newRow("an ideographic space before it") << ""
                                                    << "　炭酸水"
                                                    << "hazure";
    QTest::newRow("half-width kana") << ""
                                     << "ﾀﾝｻﾝ水"
                                     << "hazure";
    // Here the shown caption and the answer are equal to each other but not to the caption the
    // program gave, so "hazure" proves which of the two is compared.
    QTest::newRow("the caption as shown, not as given") << "炭酸水(&3)"
                                                        << "炭酸水(&3)"
                                                        << "hazure";
}

void QuizTest::answersCompareTheProgramsCaption()
{
    QFETCH(QString, display);
    QFETCH(QString, answer);
    QFETCH(QString, popup);
    setQuestion1();
    auto w = openQuiz();
    QVERIFY(w);
    form::Form& f = w->form();
    clickAt(w.get(), f, "Command10");
    clickAt(w.get(), f, "Command11");
    QCOMPARE(f.text("Text1"), QStringLiteral("炭酸水"));
    // Both changes come after the start button, which fills Text1 from the record and would
    // overwrite the answer set here.
    if (!display.isEmpty())
        f.get<QAbstractButton>("Command3")->setText(display);
    if (!answer.isEmpty())
        f.setText("Text1", answer);
    ModalWatch watch;
    clickAt(w.get(), f, "Command3");
    QCOMPARE(watch.seen, QStringList{popup});
}

void QuizTest::vanishedDataFileLeavesTheWindowAsItWas_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("clicks");
    // The start button can be pressed before the first question and after a correct answer.
    const QStringList after = words("Command10 Command11 Command2 Command12 Command3");
    QTest::newRow("removed, before the first start") << "removed" << QStringList();
    QTest::newRow("removed, after a question") << "removed" << after;
    // The path still exists here, so a mere check for existence would not notice that there is no
    // file to read.
    QTest::newRow("a folder in its place") << "folder" << after;
    QTest::newRow("unreadable") << "unreadable" << after;
}

void QuizTest::vanishedDataFileLeavesTheWindowAsItWas()
{
    QFETCH(QString, how);
    QFETCH(QStringList, clicks);
    // Without this the row would fail for root, as the file could still be read and the start
    // would go through.
    if (how == QLatin1String("unreadable") && ::geteuid() == 0)
        QSKIP("root reads a file whatever its permissions");

    setQuestion1();
    auto w = openQuiz();
    QVERIFY(w);
    form::Form& f = w->form();
    for (const QString& c : clicks)
        clickAt(w.get(), f, c.toLatin1().constData());
    if (how == QLatin1String("unreadable")) {
        QVERIFY(QFile(dataFile()).setPermissions({}));
    } else {
        QVERIFY(QFile::remove(dataFile()));
        if (how == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(dataFile()));
    }
    QVERIFY(f.isReachable("Command10"));
    const QStringList before = snapshot(*w, f);
    // Drops what was recorded up to now, so the comparison sees the box of this one click.
    m_seams.boxes.clear();
    clickAt(w.get(), f, "Command10");
    QCOMPARE(m_seams.boxes, QList{testsupport::dataFileMissingBox()});
    // A failure at the start button gives the message but does not end the program, unlike the
    // same failure at load.
    QCOMPARE(m_seams.ends, 0);
    QCOMPARE(snapshot(*w, f), before);

    // With the file back, the next start works as ever.
    cleanup();
    // Puts the fixture back and clears the recorded boxes, so the check for no box below speaks of
    // the next click alone.
    init();
    clickAt(w.get(), f, "Command10");
    QVERIFY(m_seams.boxes.isEmpty());
    QVERIFY(f.isReachable("Command11"));
    QCOMPARE(f.text("Text1"), QStringLiteral("炭酸水"));
}

// The file goes before the window is made, so load itself meets the failure: one message, then one
// request to end the program, which is recorded here and not carried out.
void QuizTest::missingDataFileAtLoadEndsTheProgram()
{
    QVERIFY(QFile::remove(dataFile()));
    quiz::Mondai2 w(nullptr, quizTables());
    w.load();
    QCOMPARE(m_seams.boxes, QList{testsupport::dataFileMissingBox()});
    QCOMPARE(m_seams.ends, 1);
}

// Opens the quiz once without preparation as the pattern, calls prepareFirstOpening with the data
// file gone, checks that it left no trace, then opens the quiz again. Picture and focus must match
// the first time.
void QuizTest::preparedFirstOpeningReadsNothingAndLeavesNothing()
{
    QWidget owner;
    owner.setGeometry(50, 40, 700, 500); // the quiz fits the offscreen screen (800 x 600) centred on it
    QLineEdit elsewhere(&owner);         // where the pupil is at work
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // The quiz as a pupil first sees it, shown over the owner.
    auto opened = [&owner](QImage& look, QString& focus) {
        quiz::Mondai2 w(&owner, quizTables());
        w.load();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow(); // the offscreen platform leaves that to the window manager
        QTRY_VERIFY(w.isActiveWindow());
        // Grabbed before the start button is pressed, so the picture does not depend on which
        // question the clock picks.
        look = w.grab().toImage();
        focus = QApplication::focusWidget()->objectName();
        clickAt(&w, w.form(), "Command10"); // a question read into the kept tables
    };
    QImage unprepared, prepared;
    QString unpreparedFocus, preparedFocus;
    opened(unprepared, unpreparedFocus);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(unpreparedFocus, QStringLiteral("Command10"));

    owner.activateWindow();
    QTRY_VERIFY(owner.isActiveWindow());
    // Puts the focus in a known place, so that a preparation that took it away would be noticed.
    elsewhere.setFocus();
    QCOMPARE(QApplication::focusWidget(), &elsewhere);
    const data::StudyTables kept = quizTables();
    // With the file gone, an attempt to read it would leave a message box in the record, which the
    // check below expects to be empty.
    QVERIFY(QFile::remove(dataFile()));
    // The lists are taken just before the call and compared after it, so a window or a child
    // widget left behind by the preparation would show.
    const QList<QWidget*> topLevels = testsupport::sortedTopLevels();
    const QWindowList windows = QGuiApplication::allWindows();
    const QList<QWidget*> owned = owner.findChildren<QWidget*>();
    m_sound.clear();
    {
        // Accessibility events are sent only with the accessibility bus up (not offscreen).
        testsupport::NoticeLog log;
        quiz::prepareFirstOpening(&owner);
        QCOMPARE(log.seen, QStringList());
    }
    QCOMPARE(m_seams.boxes, QList<platform::MessageBoxCall>());
    QCOMPARE(m_seams.ends, 0);
    QCOMPARE(m_sound, QStringList());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(testsupport::sortedTopLevels(), topLevels);
    QCOMPARE(QGuiApplication::allWindows(), windows);
    QCOMPARE(owner.findChildren<QWidget*>(), owned);
    QCOMPARE(QApplication::focusWidget(), &elsewhere);
    QCOMPARE(QApplication::activeWindow(), &owner);
    // The first opening read a question into the tables, so there is something to lose; the
    // preparation must not clear or change it.
    QVERIFY(testsupport::sameTables(quizTables(), kept));

    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("quiz/miretonadata.csv")), dataFile()));
    opened(prepared, preparedFocus);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(preparedFocus, unpreparedFocus);
    // Compares the two pictures pixel by pixel, so preparing may not change the look of the window
    // in the least.
    QCOMPARE(prepared, unprepared);
}

// Supplies a main function with a QApplication, which widgets need. The moc include must follow
// the class, because Q_OBJECT is used in a source file and not in a header.
QTEST_MAIN(QuizTest)
#include "test_quiz.moc"
