/*
 * Works the Mondai1 practice window with real clicks and keys and compares what it shows with the
 * records of a CSV fixture. init() restores a scratch copy of the fixture before each test, so
 * tests may rewrite or delete it. Tests open the window with openWindow(), which returns while it
 * is open, or with whileOpen(), which runs a body inside the modal loop of openMondai1. The study
 * tables and the recorded message boxes belong to the test object; the tables are kept from one
 * test to the next, while init() clears the recorded boxes and ends.
 */
#include "gui.h"
#include "seams.h"
#include "testsupport.h"

#include "data/loaddata.h"
#include "data/pickrandom.h"
#include "data/study.h"
#include "data/studytables.h"
#include "form/formwindow.h"
#include "platform/clock.h"
#include "platform/endprogram.h"
#include "platform/msgbox.h"
#include "practice/mondai1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

using practice::Mondai1;

namespace {

// Rows of the study area: row 1 names the solution, rows 2 to 10 have a reveal button and a mask.
const QStringList kCaptions = {"Textd1", "Textd2", "Textd3", "Textd4", "Textd5",
                               "Textd6", "Textd7", "Textd8", "Textd9", "Textd10"};
// In the order of a record's fields: kValues[0] shows the solution's name and has no mask.
const QStringList kValues = {"Text1", "Text2", "Text3", "Text4", "Text5",
                             "Text6", "Text7", "Text8", "Text9", "Text10"};
// One entry shorter than kValues: kMasks[i] stands in for kValues[i + 1] until kReveals[i] is
// pressed. For i = 0 that is Text11, Text2 and Command2.
const QStringList kMasks = {"Text11", "Text12", "Text13", "Text14", "Text15",
                            "Text16", "Text17", "Text18", "Text19"};
// Listed from top to bottom, which is also the order in which Tab reaches them.
const QStringList kReveals = {"Command2", "Command3", "Command4", "Command5", "Command6",
                              "Command7", "Command8", "Command9", "Command10"};
// In record order: entry i shows record i + 2, because record 1 is the heading.
const QStringList kSolutionButtons = {"Command12", "Command13", "Command14", "Command15",
                                      "Command16", "Command17", "Command18"};

QString dataFile() { return data::dataFilePath(); }

// Replaces the whole file, also while a window is open. The checks return from this helper alone,
// so after a failure the calling test runs on, already marked as failed.
void writeDataFile(const QByteArray& bytes)
{
    QFile::remove(dataFile());
    QFile f(dataFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Gives an empty array when the fixture cannot be opened; init() checks for that before each test.
QByteArray fixtureBytes()
{
    QFile f(testsupport::fixture(QStringLiteral("practice/miretonadata.csv")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The fixture holds one record per line and no quoted fields, so a record is a line split on
// its commas.
QStringList fixtureLine(const QByteArray& bytes, int record)
{
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    // Records count from 1. value() gives an empty string past the last line, so an unknown record
    // becomes a list with one empty field and fails the comparison without a crash.
    return lines.value(record - 1).split(QLatin1Char(','));
}
QStringList fixtureRecord(int record) { return fixtureLine(fixtureBytes(), record); }

// The fixture with one record's line replaced.
QByteArray fixtureWithLine(int record, const QStringList& fields)
{
    QStringList lines = QString::fromUtf8(fixtureBytes()).split(QStringLiteral("\r\n"));
    // The record must exist, since this index is not checked as value() would check it. The fields
    // must hold no commas, because nothing is quoted.
    lines[record - 1] = fields.join(QLatin1Char(','));
    return lines.join(QStringLiteral("\r\n")).toUtf8();
}

// Searches all descendants by object name and returns null when there is none.
QWidget* child(const QWidget* window, const QString& name) { return window->findChild<QWidget*>(name); }

// What a text box holds. A covered box is given its text when it is first seen; asked for
// its text, it takes it at once, so this reads the widget as it will show.
QString boxText(const QWidget* window, const QString& name)
{
    // A wrong name or type yields a marker text, not an empty string, so a missing box cannot pass
    // for an empty one.
    const QWidget* w = child(window, name);
    if (!qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QPlainTextEdit*>(w))
        return QStringLiteral("<no text box %1>").arg(name);
    const auto* form = qobject_cast<const form::FormWindow*>(window);
    return form ? form->form().text(name.toUtf8().constData()) : QStringLiteral("<no form>");
}

QStringList boxTexts(const QWidget* window, const QStringList& names)
{
    QStringList texts;
    for (const QString& n : names)
        texts << boxText(window, n);
    return texts;
}

// Keeps the order of names, so expected lists must use the same order; unknown names are left out.
// Visible means shown as far as Qt knows: a control that merely lies beneath another would still
// be listed.
QStringList visibleOnes(const QWidget* window, const QStringList& names)
{
    QStringList shown;
    for (const QString& n : names)
        if (const QWidget* w = child(window, n); w && w->isVisible())
            shown << n;
    return shown;
}

// The offscreen platform does not activate a window that has an owner by itself, as a window
// manager would; keys go to the active window only.
void activate(QWidget* window)
{
    if (!QTest::qWaitForWindowExposed(window))
        qWarning("the practice window was not exposed");
    window->activateWindow();
    // Activation arrives through the event loop, so it is polled for and not checked just once.
    QTRY_VERIFY(window->isActiveWindow());
}

// Japanese text arrives from the input method as a committed string, not as key presses.
void typeInto(QWidget* box, const QString& text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    // sendEvent delivers before it returns, so the event may live on the stack.
    QApplication::sendEvent(box, &commit);
}

void click(const QWidget* window, const QString& name)
{
    auto* b = qobject_cast<QPushButton*>(child(window, name));
    QVERIFY2(b, qPrintable(name));
    // A hidden button is a failure here, since a pupil could not press it.
    QVERIFY2(b->isVisible(), qPrintable(name + QStringLiteral(" is not on screen")));
    // Goes straight to the button, whatever lies over it; clickWhere() is the one that respects
    // the stacking.
    QTest::mouseClick(b, Qt::LeftButton);
}

// A click delivered to the window where the named control lies, so that it reaches whatever
// is on top there, as a pupil's click would.
void clickWhere(QWidget* window, const QString& name)
{
    const QWidget* w = child(window, name);
    QVERIFY2(w, qPrintable(name));
    // geometry() is relative to the parent, so the point is right for controls placed directly in
    // the window.
    const QPoint at = w->geometry().center();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// Everything the pupil can see of the window's controls: name, on screen or not, and text.
QStringList snapshot(const QWidget* window)
{
    QStringList state;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        // Leaves out unnamed widgets and Qt's own inner ones, such as a scroll area's viewport.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // Stays empty for controls that are neither text boxes nor push buttons; for those only
        // name and visibility count.
        QString text;
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
            text = boxText(window, w->objectName());
        else if (const auto* b = qobject_cast<const QPushButton*>(w))
            text = b->text();
        state << QStringLiteral("%1 %2 %3").arg(w->objectName(), w->isVisible() ? "on" : "off", text);
    }
    // The child order follows the stacking, so without sorting a raised widget would look like a
    // change.
    state.sort();
    return state;
}

} // namespace

class PracticeWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadShowsHeadingCaptionsUnderCover();
    void missingDataFileAtLoadIsFatal();
    void solutionButtonFillsItsRecordAndMasksEveryRow_data();
    void solutionButtonFillsItsRecordAndMasksEveryRow();
    void randomButtonShowsRecordOfTheClockSeededPick_data();
    void randomButtonShowsRecordOfTheClockSeededPick();
    void revealHidesExactlyItsMask_data();
    void revealHidesExactlyItsMask();
    void typingIntoAMaskChangesNothingElse();
    void sameButtonTwiceRereadsTheFileAndMasksAgain();
    void captionsComeFromTheHeadingReadAtLoad();
    void tabOrderStartsOnRandomButton();
    void revealButtonsUnreachableUnderCover();
    void escClosesAtAnyTime_data();
    void escClosesAtAnyTime();
    void backButtonCloses();
    void enterPressesTheFocusedButtonOnly_data();
    void enterPressesTheFocusedButtonOnly();
    void vanishedDataFileLeavesWindowAsItWas_data();
    void vanishedDataFileLeavesWindowAsItWas();
    void secondOpeningStartsFreshWhileTablesPersist();
    void dataTextIsShownLiterally_data();
    void dataTextIsShownLiterally();
    void preparedFirstOpeningReadsNothingAndLeavesNothing();

private:
    // Loads and shows a window and returns while it is open. The caller owns it, and it goes when
    // the pointer does.
    std::unique_ptr<Mondai1> openWindow();
    // Runs body inside the modal loop of the practice window that openMondai1 opens, and
    // closes that window afterwards should the body have stopped early on a failure.
    bool whileOpen(const std::function<void(Mondai1*)>& body);

    // The parent of the practice windows, shown for the whole run so that they have something to
    // be centred on.
    std::unique_ptr<QWidget> m_owner;
    // What the main window keeps for the practice window kind, kept through the whole run.
    data::StudyTables m_tables;
    // Takes the message boxes and the requests to end the program, so that code which would stop
    // the program returns to the test.
    testsupport::RecordedSeams m_seams;
};

void PracticeWindowTest::initTestCase()
{
    // A folder under the scratch area, so that the tests can delete and rewrite the data file
    // without touching the fixture.
    const QString folder = testsupport::scratch() + QStringLiteral("/practice-data");
    QDir().mkpath(folder);
    data::setDataFolder(folder);

    m_owner = std::make_unique<QWidget>();
    m_owner->setObjectName(QStringLiteral("owner"));
    // The main window's size, placed so that a window centred on it fits the offscreen
    // platform's 800 x 600 screen.
    m_owner->setGeometry(10, 40, 780, 457);
    m_owner->show();
    // The window must be on screen before the tests place practice windows over it.
    QVERIFY(QTest::qWaitForWindowExposed(m_owner.get()));
}

void PracticeWindowTest::init()
{
    // Stops a test early when the fixture is missing; otherwise comparisons of empty records could
    // pass.
    QVERIFY(!fixtureBytes().isEmpty());
    // A test that puts a folder in the file's place may have stopped before removing it, and
    // QFile::remove cannot delete a folder.
    QDir(dataFile()).removeRecursively();
    writeDataFile(fixtureBytes());
    m_seams.clear();
}

// Drops a fixed clock that a test has set, even when that test failed.
void PracticeWindowTest::cleanup() { platform::setTimeSource({}); }

std::unique_ptr<Mondai1> PracticeWindowTest::openWindow()
{
    auto w = std::make_unique<Mondai1>(m_owner.get(), m_tables);
    // load() comes first because it reads the heading record, which open() then shows as captions.
    w->load();
    w->open();
    activate(w.get());
    return w;
}

bool PracticeWindowTest::whileOpen(const std::function<void(Mondai1*)>& body)
{
    bool ran = false;
    // Queued before openMondai1 is called, because that call returns only after the window has
    // closed.
    QTimer::singleShot(0, this, [&] {
        // Another modal widget, or none, leaves ran false, and the caller reports it.
        auto* w = qobject_cast<Mondai1*>(QApplication::activeModalWidget());
        if (!w)
            return;
        // Set before the body runs, so false means the window did not come up and says nothing
        // about the body's own checks.
        ran = true;
        activate(w);
        body(w);
        // A failed check returns from body with the window still open; without this the modal loop
        // would not end and the run would hang.
        if (w->isVisible())
            w->reject();
    });
    practice::openMondai1(m_owner.get(), m_tables);
    return ran;
}

void PracticeWindowTest::loadShowsHeadingCaptionsUnderCover()
{
    const auto w = openWindow();
    QCOMPARE(w->objectName(), QStringLiteral("mondai1"));
    QCOMPARE(w->windowTitle(), QStringLiteral("暗記練習"));
    QCOMPARE(boxTexts(w.get(), kCaptions), fixtureRecord(1));
    // Ten null strings: no value is filled in before a solution is chosen. They compare equal to
    // empty ones.
    QCOMPARE(boxTexts(w.get(), kValues), QStringList(10, QString()));
    // Record 1, the heading, is the last one read at this point.
    QCOMPARE(int(m_tables.recno), 1);

    // Only the buttons of the left column and the cover are on screen before the first choice.
    QStringList everything = kCaptions + kValues + kMasks + kReveals + kSolutionButtons;
    // Text25 is in the list to be searched but not among the expected names, so it must be hidden
    // while the cover is up.
    everything += QStringList{"cover", "Command11", "Command19", "Text25"};
    const QStringList expected = kSolutionButtons + QStringList{"cover", "Command11", "Command19"};
    // Lists must agree in order as well: solution buttons first, then the cover, Command11 and
    // Command19, as they stand in everything.
    QCOMPARE(visibleOnes(w.get(), everything), expected);
    QCOMPARE(QApplication::focusWidget(), child(w.get(), "Command11"));
    QVERIFY(m_seams.boxes.isEmpty());
}

void PracticeWindowTest::missingDataFileAtLoadIsFatal()
{
    QVERIFY(QFile::remove(dataFile()));
    Mondai1 w(m_owner.get(), m_tables);
    // The window is not opened here: loading alone must report the file and ask for the end. As
    // the end is only recorded, the checks below still run.
    w.load();
    QCOMPARE(m_seams.boxes, QList{testsupport::dataFileMissingBox()});
    QCOMPARE(m_seams.ends, 1);
}

void PracticeWindowTest::solutionButtonFillsItsRecordAndMasksEveryRow_data()
{
    QTest::addColumn<QString>("button");
    // The solution's number plus one, since the heading takes record 1.
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("name");
    QTest::newRow("食塩水") << "Command12" << 2 << "食塩水";
    QTest::newRow("砂糖水") << "Command13" << 3 << "砂糖水";
    QTest::newRow("炭酸水") << "Command14" << 4 << "炭酸水";
    QTest::newRow("硫酸銅水溶液") << "Command15" << 5 << "硫酸銅水溶液";
    QTest::newRow("塩酸") << "Command16" << 6 << "塩酸";
    QTest::newRow("アンモニア水") << "Command17" << 7 << "アンモニア水";
    QTest::newRow("石灰水") << "Command18" << 8 << "石灰水";
}

void PracticeWindowTest::solutionButtonFillsItsRecordAndMasksEveryRow()
{
    QFETCH(QString, button);
    QFETCH(int, record);
    QFETCH(QString, name);
    const auto w = openWindow();
    QCOMPARE(qobject_cast<QPushButton*>(child(w.get(), button))->text(), name);

    // Another solution first, every row revealed, so that the button must mask them again.
    click(w.get(), button == "Command12" ? "Command18" : "Command12");
    for (const QString& r : kReveals)
        click(w.get(), r);
    // Confirms the starting point: with all rows revealed, masks seen later must come from the
    // button under test.
    QCOMPARE(visibleOnes(w.get(), kMasks), QStringList());

    click(w.get(), button);
    const QStringList fields = fixtureRecord(record);
    // Ties the button's caption to the record's first field, so a wrong record number in the data
    // rows would show up.
    QCOMPARE(fields.value(0), name);
    QCOMPARE(boxTexts(w.get(), kValues), fields);
    QCOMPARE(int(m_tables.recno), record);
    QCOMPARE(visibleOnes(w.get(), kMasks), kMasks);
    // The other nine value boxes are hidden themselves and not merely covered by their masks.
    QCOMPARE(visibleOnes(w.get(), kValues), QStringList{"Text1"});
    QCOMPARE(visibleOnes(w.get(), kReveals), kReveals);
    QCOMPARE(visibleOnes(w.get(), kCaptions), kCaptions);
    // The cover gives way and Text25 appears in the same step.
    QCOMPARE(visibleOnes(w.get(), {"cover", "Text25"}), QStringList{"Text25"});
    QCOMPARE(boxTexts(w.get(), kCaptions), fixtureRecord(1));
}

void PracticeWindowTest::randomButtonShowsRecordOfTheClockSeededPick_data()
{
    QTest::addColumn<QString>("clock");
    QTest::newRow("00:00:00") << "00:00:00";
    QTest::newRow("09:05:31") << "09:05:31";
    QTest::newRow("13:27:44") << "13:27:44";
    QTest::newRow("23:59:59") << "23:59:59";
    QTest::newRow("07:42:08") << "07:42:08";
}

void PracticeWindowTest::randomButtonShowsRecordOfTheClockSeededPick()
{
    QFETCH(QString, clock);
    // Set before the expected pick is computed, so that the test's draw and the window's draw use
    // the same readings.
    platform::setTimeSource([clock] { return clock; });
    // Works out the record with the data functions: a pick from 1 to kSolutionCount, turned into a
    // record number.
    const int expected = data::solutionRecord(
        data::pickrandom(1, data::kSolutionCount)); // reseeded from the same clock on every call
    const auto w = openWindow();
    // A question is chosen and one row revealed beforehand, so the random button has to replace
    // the values and mask that row again.
    click(w.get(), "Command14");
    click(w.get(), "Command3");

    click(w.get(), "Command11");
    QCOMPARE(int(m_tables.recno), expected);
    QCOMPARE(boxTexts(w.get(), kValues), fixtureRecord(expected));
    QCOMPARE(visibleOnes(w.get(), kMasks), kMasks);
    QVERIFY(!child(w.get(), "cover")->isVisible());
}

void PracticeWindowTest::revealHidesExactlyItsMask_data()
{
    QTest::addColumn<int>("row");
    // Index 0 is the row "field 2", because field 1 is the name and has no reveal button.
    for (int i = 0; i < kReveals.size(); ++i)
        QTest::newRow(qPrintable(QStringLiteral("field %1").arg(i + 2))) << i;
}

void PracticeWindowTest::revealHidesExactlyItsMask()
{
    QFETCH(int, row);
    const auto w = openWindow();
    click(w.get(), "Command15");
    // Taken before the reveal, to show below that pressing the button changes what is visible and
    // not what the boxes hold.
    const QStringList before = boxTexts(w.get(), kValues + kCaptions);

    click(w.get(), kReveals[row]);
    QStringList masks = kMasks;
    masks.removeAt(row);
    QCOMPARE(visibleOnes(w.get(), kMasks), masks);
    // Field 1 stays visible throughout; the one addition is the value in the pressed button's row.
    // For row 0 that is Text2.
    QCOMPARE(visibleOnes(w.get(), kValues), (QStringList{"Text1", kValues[row + 1]}));
    QCOMPARE(boxText(w.get(), kValues[row + 1]), fixtureRecord(5).value(row + 1));
    QCOMPARE(boxTexts(w.get(), kValues + kCaptions), before);

    // A second press changes nothing.
    click(w.get(), kReveals[row]);
    QCOMPARE(visibleOnes(w.get(), kMasks), masks);
}

void PracticeWindowTest::typingIntoAMaskChangesNothingElse()
{
    const auto w = openWindow();
    click(w.get(), "Command12");
    // Text11 is the mask in front of Text2, so both are read to show that typing goes to the mask
    // and leaves the value alone.
    QWidget* grey = child(w.get(), "Text11");
    grey->setFocus();
    QTest::keyClicks(grey, "ansewr");
    QCOMPARE(boxText(w.get(), "Text11"), QStringLiteral("ansewr"));
    QCOMPARE(boxText(w.get(), "Text2"), fixtureRecord(2).value(1));

    // A new question masks the row again but neither reads nor clears what was typed.
    click(w.get(), "Command13");
    QCOMPARE(boxText(w.get(), "Text11"), QStringLiteral("ansewr"));
    QCOMPARE(boxTexts(w.get(), kValues), fixtureRecord(3));
    // The text left in the mask must not stop its button from revealing the new value.
    click(w.get(), "Command2");
    QVERIFY(child(w.get(), "Text2")->isVisible());
}

void PracticeWindowTest::sameButtonTwiceRereadsTheFileAndMasksAgain()
{
    const auto w = openWindow();
    click(w.get(), "Command13");
    QCOMPARE(boxTexts(w.get(), kValues), fixtureRecord(3));
    // Reveals fields 2, 10 and 6, so the second press has rows in the first, last and a middle
    // place to mask again.
    click(w.get(), "Command2");
    click(w.get(), "Command10");
    click(w.get(), "Command6");

    const QStringList edited = {"砂糖水",   "ショ糖", "無色",   "あまいにおい", "中性",
                                "そのまま", "緑",     "こげる", "なし",         "書き換えた説明"};
    // Changed while the window is open, so the new values can only appear if the button reads the
    // file again.
    writeDataFile(fixtureWithLine(3, edited));
    click(w.get(), "Command13");
    QCOMPARE(boxTexts(w.get(), kValues), edited);
    QCOMPARE(visibleOnes(w.get(), kMasks), kMasks);
}

void PracticeWindowTest::captionsComeFromTheHeadingReadAtLoad()
{
    const QStringList heading = fixtureRecord(1);
    const QStringList renamed = {"名前",     "とけている物", "色あい", "におい",   "酸性かアルカリ性か",
                                 "リトマス", "ＢＴＢ",       "蒸発",   "炎色反応", "ほか"};
    {
        const auto w = openWindow();
        // The heading changes after load() has read it, so the captions on screen and those in the
        // file now differ.
        writeDataFile(fixtureWithLine(1, renamed));
        click(w.get(), "Command16");
        // fixtureRecord reads the fixture and not the rewritten copy, so heading still holds the
        // names read at load.
        QCOMPARE(boxTexts(w.get(), kCaptions), heading);
        QCOMPARE(boxTexts(w.get(), kValues), fixtureRecord(6));
        click(w.get(), "Command11");
        QCOMPARE(boxTexts(w.get(), kCaptions), heading);
    }
    // A second window loads the file afresh and so takes the new names.
    const auto again = openWindow();
    QCOMPARE(boxTexts(again.get(), kCaptions), renamed);
}

void PracticeWindowTest::tabOrderStartsOnRandomButton()
{
    const auto w = openWindow();
    // The reveal buttons join the tab chain only after a solution has been chosen.
    click(w.get(), "Command17");
    child(w.get(), "Command11")->setFocus();
    QStringList order{QApplication::focusWidget()->objectName()};
    // There are 18 stops: the random button, 7 solution buttons, the back button and 9 reveal
    // buttons. The first is noted above, so 17 presses reach the last.
    for (int i = 0; i < 17; ++i) {
        QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{"Command11"} + kSolutionButtons + QStringList{"Command19"} + kReveals));
}

void PracticeWindowTest::revealButtonsUnreachableUnderCover()
{
    const auto w = openWindow();
    // One spy for each reveal button in the order of kReveals, so spies[0] belongs to Command2.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const QString& r : kReveals)
        spies.push_back(std::make_unique<QSignalSpy>(qobject_cast<QPushButton*>(child(w.get(), r)),
                                                     &QPushButton::clicked));

    // Aims at the places where the buttons lie; the cover on top should take these clicks.
    for (const QString& r : kReveals)
        clickWhere(w.get(), r);
    // Round the whole tab chain twice, pressing Space wherever the focus lands, except on the
    // buttons that would start a question or close the window.
    const QStringList starters = kSolutionButtons + QStringList{"Command11", "Command19"};
    QStringList reached;
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
        const QWidget* focus = QApplication::focusWidget();
        // Tab must not leave the window without a focus or put it on something that is not shown.
        QVERIFY(focus && focus->isVisible());
        reached << focus->objectName();
        // The starters are passed over because a Space there would remove the cover or close the
        // window and so end the condition under test.
        if (!starters.contains(focus->objectName()))
            QTest::keyClick(w->windowHandle(), Qt::Key_Space);
    }
    for (const auto& spy : spies)
        QCOMPARE(spy->count(), 0);
    for (const QString& r : kReveals)
        QVERIFY2(!reached.contains(r), qPrintable(r));
    // Shows that the walk really went through the cover, so that the missing reveal buttons mean
    // something.
    QVERIFY(reached.contains("cover"));
    // Nor can a focus set from outside the tab chain land on them.
    for (const QString& r : kReveals) {
        child(w.get(), r)->setFocus();
        QVERIFY(QApplication::focusWidget() != child(w.get(), r));
        // Space goes to whatever has the focus, so a reveal button that had taken it would be
        // counted by its spy.
        QTest::keyClick(w->windowHandle(), Qt::Key_Space);
    }
    for (const auto& spy : spies)
        QCOMPARE(spy->count(), 0);
    QVERIFY(w->isVisible());
    QVERIFY(child(w.get(), "cover")->isVisible());

    // Once a solution is chosen the same keys reach the first reveal button.
    click(w.get(), "Command12");
    // The back button comes just before the first reveal button in the tab order.
    child(w.get(), "Command19")->setFocus();
    QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child(w.get(), "Command2"));
    QTest::keyClick(w->windowHandle(), Qt::Key_Space);
    QCOMPARE(spies[0]->count(), 1);
    QVERIFY(!child(w.get(), "Text11")->isVisible());
    // The same kind of click by place that the cover held back now arrives at the button.
    clickWhere(w.get(), "Command3");
    QCOMPARE(spies[1]->count(), 1);
}

void PracticeWindowTest::escClosesAtAnyTime_data()
{
    QTest::addColumn<QString>("chosen"); // solution chosen first, or none
    QTest::addColumn<QString>("focus");  // where the focus is when Esc is pressed
    QTest::addColumn<QString>("typed");  // typed there first
    // Plain UTF-8 literals, turned into QStrings below; an empty string means that nothing is
    // chosen or typed.
    struct Case {
        const char* row;
        const char* chosen;
        const char* focus;
        const char* typed;
    };
    // clang-format off
    const Case cases[] = {
        {"before the first choice", "", "Command11", ""},
        {"focus in the cover", "", "cover", ""},
        {"on a reveal button", "Command14", "Command5", ""},
        {"typing in a mask", "Command14", "Text19", "えんさん"},
        {"in the field 10 value", "Command14", "Text10", ""},
        {"in a caption", "Command18", "Textd4", ""},
    };
    // clang-format on
    for (const Case& c : cases)
        QTest::newRow(c.row) << QString::fromUtf8(c.chosen) << QString::fromUtf8(c.focus)
                             << QString::fromUtf8(c.typed);
}

void PracticeWindowTest::escClosesAtAnyTime()
{
    QFETCH(QString, chosen);
    QFETCH(QString, focus);
    QFETCH(QString, typed);
    const auto w = openWindow();
    if (!chosen.isEmpty())
        click(w.get(), chosen);
    // The value of field 10 is hidden until its row is revealed and could not take the focus
    // before that.
    if (focus == "Text10")
        click(w.get(), "Command10");
    QWidget* target = child(w.get(), focus);
    QVERIFY(target->isVisible());
    target->setFocus();
    // Makes sure that the key below is tried from the intended place.
    QCOMPARE(QApplication::focusWidget(), target);
    if (!typed.isEmpty())
        typeInto(QApplication::focusWidget(), typed);

    // Sent to the window, which passes it to the focused widget, so a text box that swallowed Esc
    // would make the test fail.
    QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    // Esc counts as a rejection, the same result that reject() gives.
    QCOMPARE(w->result(), int(QDialog::Rejected));
    QVERIFY(m_seams.boxes.isEmpty());
}

void PracticeWindowTest::backButtonCloses()
{
    const auto w = openWindow();
    click(w.get(), "Command19");
    QVERIFY(!w->isVisible());
}

void PracticeWindowTest::enterPressesTheFocusedButtonOnly_data()
{
    QTest::addColumn<QString>("focus");
    // The names in the order clicked. Both keys are sent in every row, so one entry means that the
    // second key pressed nothing.
    QTest::addColumn<QStringList>("pressed"); // by Return, then by Enter
    QTest::newRow("typing an answer in a mask") << "Text12" << QStringList();
    QTest::newRow("in a value box") << "Text1" << QStringList();
    // A choice moves the focus on to the first "→", which the second key then presses.
    QTest::newRow("on the random button") << "Command11" << QStringList{"Command11", "Command2"};
    QTest::newRow("on a solution button") << "Command16" << QStringList{"Command16", "Command2"};
    // A reveal moves the focus on to the next row's "→".
    QTest::newRow("on a reveal button") << "Command4" << QStringList{"Command4", "Command5"};
    // The first key closes the window, so the second finds no further button to press.
    QTest::newRow("on the back button") << "Command19" << QStringList{"Command19"};
}

// No button is a default button: Return and Enter press the button that has the focus, once
// each, and do nothing at all anywhere else.
void PracticeWindowTest::enterPressesTheFocusedButtonOnly()
{
    QFETCH(QString, focus);
    QFETCH(QStringList, pressed);
    const auto w = openWindow();
    // Chosen before the signals are connected, so this click is not among those recorded.
    click(w.get(), "Command13");
    QStringList clicked;
    for (auto* b : w->findChildren<QPushButton*>())
        connect(b, &QPushButton::clicked, this, [&clicked, b] { clicked << b->objectName(); });
    const QStringList before = snapshot(w.get());
    child(w.get(), focus)->setFocus();
    QCOMPARE(QApplication::focusWidget(), child(w.get(), focus));
    // The focus is looked up again for each key, because the first press may move it, or close the
    // window and leave no focus at all.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter})
        if (QWidget* f = QApplication::focusWidget())
            QTest::keyClick(f, key);
    QCOMPARE(clicked, pressed);
    // A pressed button may change or close the window, so the comparison of snapshots is kept for
    // the rows where nothing is pressed.
    if (!pressed.isEmpty())
        return;
    QVERIFY(w->isVisible());
    QCOMPARE(snapshot(w.get()), before);
}

void PracticeWindowTest::vanishedDataFileLeavesWindowAsItWas_data()
{
    QTest::addColumn<bool>("studying");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("folder"); // a folder in the file's place instead of no file
    QTest::newRow("solution button before the first choice") << false << "Command15" << false;
    QTest::newRow("random button before the first choice") << false << "Command11" << false;
    QTest::newRow("solution button while studying") << true << "Command17" << false;
    QTest::newRow("same solution again while studying") << true << "Command14" << false;
    QTest::newRow("random button while studying") << true << "Command11" << false;
    QTest::newRow("a folder in its place") << true << "Command12" << true;
}

void PracticeWindowTest::vanishedDataFileLeavesWindowAsItWas()
{
    QFETCH(bool, studying);
    QFETCH(QString, button);
    QFETCH(bool, folder);
    const auto w = openWindow();
    if (studying) {
        // Builds a state with something to lose: a chosen solution, two revealed rows, and typed
        // text in a mask that is still shown.
        click(w.get(), "Command14");
        click(w.get(), "Command3");
        click(w.get(), "Command7");
        child(w.get(), "Text19")->setFocus();
        typeInto(QApplication::focusWidget(), "にごる");
    }
    // A copy, so that later changes to m_tables can be told apart.
    const data::StudyTables kept = m_tables;
    const QStringList before = snapshot(w.get());

    QVERIFY(QFile::remove(dataFile()));
    // A path that exists but cannot be read as a file must be handled like a missing one.
    if (folder)
        QVERIFY(QDir().mkpath(dataFile()));
    click(w.get(), button);

    QCOMPARE(m_seams.boxes, QList{testsupport::dataFileMissingBox()});
    // At load a missing file asks for the end of the program; with the window already open it
    // brings up the message and nothing more.
    QCOMPARE(m_seams.ends, 0);
    QVERIFY(w->isVisible());
    QCOMPARE(snapshot(w.get()), before);
    QCOMPARE(int(m_tables.recno), int(kept.recno));
    // Every cell of every record is compared, so a failed read may not leave a record empty or
    // half filled.
    for (int record = 1; record <= data::kLastSolutionRecord; ++record)
        for (int field = 1; field <= data::kFieldsPerRecord; ++field)
            QCOMPARE(m_tables.qdata.cell(record, field), kept.qdata.cell(record, field));

    // With the file back the same button works again.
    QDir(dataFile()).removeRecursively();
    writeDataFile(fixtureBytes());
    // A different solution from the one chosen before, so its values must come from the restored
    // file.
    click(w.get(), "Command16");
    QCOMPARE(boxTexts(w.get(), kValues), fixtureRecord(6));
    // Still the one message from before: the successful read adds none.
    QCOMPARE(m_seams.boxes.size(), 1);
}

void PracticeWindowTest::secondOpeningStartsFreshWhileTablesPersist()
{
    // Turns null by itself when the window is destroyed, which is how the check after the loop can
    // tell.
    QPointer<QWidget> first;
    QVERIFY(whileOpen([&](Mondai1* w) {
        first = w;
        QVERIFY(w->isModal());
        // At most one pixel off on each axis, to allow for rounding when the centres are worked
        // out.
        QVERIFY((w->geometry().center() - m_owner->geometry().center()).manhattanLength() <= 2);
        click(w, "Command12");
        click(w, "Command4");
        child(w, "Text13")->setFocus();
        // Typed text to look for in the next opening, where it must be gone.
        typeInto(QApplication::focusWidget(), "しお");
        QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
        QVERIFY(!w->isVisible());
    }));
    QVERIFY(first.isNull()); // the controls went with the window

    // Only a new heading record now: the next opening's reads overwrite record 1 and leave
    // the question records read by the first opening as they were.
    const QStringList renamed = {"水よう液", "とけた物", "色",   "におい", "性質",
                                 "リトマス", "ＢＴＢ",   "蒸発", "炎",     "その他の性質"};
    // The file now ends after its first record, so there is no record 2 left in it to read.
    writeDataFile((renamed.join(',') + "\r\n").toUtf8());
    bool checked = false;
    QVERIFY(whileOpen([&](Mondai1* w) {
        QCOMPARE(QApplication::focusWidget(), child(w, "Command11"));
        QVERIFY(child(w, "cover")->isVisible());
        // Rows revealed in the first opening must not carry over into this one.
        QCOMPARE(visibleOnes(w, kMasks + kValues + kReveals + kCaptions), QStringList());
        QCOMPARE(boxTexts(w, kValues), QStringList(10, QString()));
        QCOMPARE(boxText(w, "Text13"), QString());
        QCOMPARE(boxTexts(w, kCaptions), renamed);

        click(w, "Command12");
        // These are the fixture's values for record 2, although the file no longer has them: they
        // come from the tables kept in m_tables.
        QCOMPARE(boxTexts(w, kValues), fixtureRecord(2));
        QCOMPARE(visibleOnes(w, kMasks), kMasks);
        click(w, "Command19");
        QVERIFY(!w->isVisible());
        // Reached only when no check in the body returned early.
        checked = true;
    }));
    QVERIFY(checked);
}

void PracticeWindowTest::dataTextIsShownLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("printable"); // a single-line box shows control characters as blanks
    // A real picture on disk, so that a box which did interpret the markup would have something to
    // load and show.
    const QString picture = testsupport::scratch() + QStringLiteral("/practice-pixel.png");
    QImage pixel(8, 8, QImage::Format_RGB32);
    pixel.fill(Qt::red);
    pixel.save(picture);
    QTest::newRow("markup") << "<b>x</b>" << true;
    QTest::newRow("an image naming a local file")
        << QStringLiteral("<img src='file://%1' width=64>画像").arg(picture) << true;
    QTest::newRow("a whole page")
        << "<html><body><h1>大見出し</h1><a href='https://example.org'>link</a></body></html>" << true;
    QTest::newRow("entities") << "&lt;&amp;&nbsp;&#x41;" << true;
    // The escapes are octal and stop at the first character that is not an octal digit, so "\1b"
    // is character 1 followed by the letter b. U+202E reverses the direction of the text after it.
    QTest::newRow("control characters")
        << QString::fromLatin1("a\1b\7c\33[31md\177e") + QChar(0x202E) + QStringLiteral("f\tg") << false;
    // Nine characters repeated 2000 times, 18000 in all for each field before its suffix.
    QTest::newRow("a very long text") << QString(QStringLiteral("とても長い説明文。")).repeated(2000) << true;
}

void PracticeWindowTest::dataTextIsShownLiterally()
{
    QFETCH(QString, text);
    QFETCH(bool, printable);
    // A byte-order mark tells the reader the file is UTF-8.
    QByteArray file("\xEF\xBB\xBF");
    // Index 0 is the heading record and index 1 the record that Command12 shows.
    QStringList expected[2];
    for (int record = 0; record < 2; ++record) {
        for (int field = 1; field <= 10; ++field) {
            // The suffix makes each field unique, as in "<b>x</b>|2.3", so a value in the wrong
            // box is noticed. The texts contain no commas or double quotes, so they need no
            // quoting in the file.
            expected[record] << QStringLiteral("%1|%2.%3").arg(text).arg(record + 1).arg(field);
        }
        file += expected[record].join(',').toUtf8() + "\r\n";
    }
    writeDataFile(file);
    const auto w = openWindow();
    click(w.get(), "Command12");
    QCOMPARE(boxTexts(w.get(), kCaptions), expected[0]);
    QCOMPARE(boxTexts(w.get(), kValues), expected[1]);
    for (const QString& name : kCaptions + kValues) {
        // displayText() is what the box draws. It may differ from text() for control characters,
        // so those rows are left out.
        if (const auto* line = qobject_cast<const QLineEdit*>(child(w.get(), name)); line && printable)
            QCOMPARE(line->displayText(), line->text());
    }
    // Markup would have turned into formatted fragments or an image in the document.
    for (const char* name : {"Text6", "Text10"}) {
        // These two are multi-line boxes and have a document that could hold formatting; the cast
        // also confirms their type.
        const auto* plain = qobject_cast<const QPlainTextEdit*>(child(w.get(), name));
        QVERIFY(plain);
        // toHtml() escapes typed angle brackets, so a literal "<img" in its output can come only
        // from a real image in the document.
        QVERIFY(!plain->document()->toHtml().contains(QLatin1String("<img")));
        // One block means the text stayed one paragraph and was not split up by heading or body
        // tags.
        QCOMPARE(plain->document()->blockCount(), 1);
    }
}

void PracticeWindowTest::preparedFirstOpeningReadsNothingAndLeavesNothing()
{
    // An opening as the pupil sees it, with a question read so that the kept tables hold
    // something the warm-up could overwrite.
    QImage unprepared;
    QString unpreparedFocus;
    {
        const auto w = openWindow();
        // Grabbed before a solution is chosen, to be compared with an equally fresh window at the
        // end.
        unprepared = w->grab().toImage();
        unpreparedFocus = QApplication::focusWidget()->objectName();
        click(w.get(), "Command14");
    }
    // The pupil is at work in the owner.
    QLineEdit elsewhere(m_owner.get());
    // A box in the owner that holds the focus, so that a warm-up which took the focus away would
    // be noticed.
    elsewhere.show();
    activate(m_owner.get());
    elsewhere.setFocus();
    QCOMPARE(QApplication::focusWidget(), &elsewhere);

    const data::StudyTables kept = m_tables;
    // With the file gone, an attempt to load it would leave a message box or a requested end in
    // m_seams.
    QVERIFY(QFile::remove(dataFile()));
    // Widgets, native windows and the owner's children are listed separately, since something left
    // behind might show up in just one of them.
    const QList<QWidget*> topLevels = testsupport::sortedTopLevels();
    const QWindowList windows = QGuiApplication::allWindows();
    const QList<QWidget*> owned = m_owner->findChildren<QWidget*>();
    QWidget* const focus = QApplication::focusWidget();
    {
        // Accessibility events are sent only with the accessibility bus up (not offscreen).
        testsupport::NoticeLog log;
        // Gets the owner but no tables; the comparison with kept below shows that those of the
        // test stay as they were.
        practice::prepareFirstOpening(m_owner.get());
        QCOMPARE(log.seen, QStringList());
    }
    QCOMPARE(m_seams.boxes, QList<platform::MessageBoxCall>());
    QCOMPARE(m_seams.ends, 0);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(testsupport::sortedTopLevels(), topLevels);
    QCOMPARE(QGuiApplication::allWindows(), windows);
    QCOMPARE(m_owner->findChildren<QWidget*>(), owned);
    // The focus and the active window must both still be where the pupil left them.
    QCOMPARE(QApplication::focusWidget(), focus);
    QCOMPARE(QApplication::activeWindow(), m_owner.get());
    QVERIFY(testsupport::sameTables(m_tables, kept));

    // Needed again because the next window really loads the file.
    writeDataFile(fixtureBytes());
    const auto w = openWindow();
    QCOMPARE(QApplication::focusWidget()->objectName(), unpreparedFocus);
    // Compared pixel by pixel with the unprepared opening, so the warm-up must not alter how the
    // window looks.
    QCOMPARE(w->grab().toImage(), unprepared);
}

QTEST_MAIN(PracticeWindowTest)
#include "test_practice.moc"
