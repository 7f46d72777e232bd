/*
 * Checks the study data checker at three depths: its findings on fixture files and on a device,
 * the meter that says whether a text fits its boxes, and the built miretona-data program run as a
 * child process. Most tests are pairs: a data function lists named rows, and the body of the same
 * name runs once for each row and fetches its columns by name. The library tests compare a
 * finding's kind, place, severity and message, while the program tests see only exit codes and
 * printed text. The message fragments are matched literally, so rewording a message in the checker
 * means changing them here too.
 */
#include "teacher/boxes.h"
#include "teacher/check.h"
#include "teacher/cli.h"

#include "data/studytables.h"
#include "form/fonts.h"
#include "practice/mondai1.h"
#include "testsupport.h"
#include "trickledevice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using teacher::FindingKind;
using teacher::Severity;

using namespace Qt::StringLiterals;

namespace {

// The name is simply appended to "check/", so a row can climb out of that folder, as
// "../empty.csv" does.
QString checkFixture(const QString& name) { return testsupport::fixture(QStringLiteral("check/") + name); }

// Lists the findings for failure messages. The kind is printed as its enum number, and the word
// "file" takes the place of the path.
QString describe(const teacher::CheckResult& r)
{
    QStringList lines;
    for (const teacher::Finding& f : r.findings)
        lines << QStringLiteral("  kind %1 ").arg(int(f.kind)) +
                     teacher::findingLine(QStringLiteral("file"), f);
    return lines.join(QLatin1Char('\n'));
}

// The program must already be built into the output folder; if it is not there, the process cannot
// start and waitForFinished() returns false.
QString program() { return testsupport::outDir() + QStringLiteral("/miretona-data"); }

// As over a plain terminal or ssh: no display of any kind.
QProcessEnvironment withoutDisplay()
{
    // The rest of the environment stays, since the child may need it to run. QT_QPA_PLATFORM goes
    // as well as the display names: a value such as "offscreen", set for the test run, would
    // otherwise let a program that needs a display start without one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test
// itself but fills the table for the slot it is named after, so the two names must stay matched.
class TestCheck : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test and its data; QTEST_MAIN has created the application by
    // then.
    void initTestCase() { form::setUpApplication(*qApp); }

    void findings_data();
    void findings();
    void namesTheRealCause_data();
    void namesTheRealCause();
    void shippedFileHasNothingAboveInformation();
    void cannotOpen_data();
    void cannotOpen();
    void namesAreTheAnswerButtonsCaptions();
    void endlessFileIsCheckedWithinTheReadBound_data();
    void endlessFileIsCheckedWithinTheReadBound();
    void longTextIsNotLaidOutPastWhatABoxShows_data();
    void longTextIsNotLaidOutPastWhatABoxShows();
    void commandLine_data();
    void commandLine();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
};

// One fixture per kind of finding: the shipped file with one fault. Lines and columns count
// characters of the decoded text; a quoted field's text begins one column after its quote.
void TestCheck::findings_data()
{
    // Each row must stream its values in this order and with exactly these types. Lines and
    // columns count from 1; a record of 0 marks a finding that is not tied to one record.
    QTest::addColumn<QString>("file");
    QTest::addColumn<FindingKind>("kind");
    QTest::addColumn<Severity>("severity");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("record");

    // clang-format off
    QTest::newRow("empty")               << "../empty.csv"            << FindingKind::Empty           << Severity::Error       << 1  << 1  << 0;
    // This fixture also serves the "misspelt name" row below. Each row looks for its own finding
    // only, so one file can back several rows.
    QTest::newRow("Shift_JIS taken")     << "wrong_name.csv"          << FindingKind::EncodingTaken   << Severity::Information << 1  << 1  << 0;
    QTest::newRow("UTF-8 with a mark")   << "ok_utf8_bom.csv"         << FindingKind::EncodingTaken   << Severity::Information << 1  << 1  << 0;
    QTest::newRow("UTF-16")              << "utf16.csv"               << FindingKind::ForeignEncoding << Severity::Error       << 1  << 1  << 0;
    QTest::newRow("UTF-16 without mark") << "utf16_no_mark.csv"       << FindingKind::ForeignEncoding << Severity::Error       << 1  << 1  << 0;
    QTest::newRow("EUC-JP")              << "eucjp.csv"               << FindingKind::ForeignEncoding << Severity::Error       << 1  << 1  << 0;
    // "炭酸水","二酸化炭素（気体）"," is 19 characters; the bad byte follows "無色".
    QTest::newRow("undecodable byte")    << "undecodable.csv"         << FindingKind::Undecodable     << Severity::Error       << 4  << 22 << 4;
    QTest::newRow("record cut short")    << "cut_short.csv"           << FindingKind::StoppedEarly    << Severity::Error       << 8  << 1  << 8;
    QTest::newRow("unclosed quote")      << "unterminated_quote.csv"  << FindingKind::StoppedEarly    << Severity::Error       << 8  << 83 << 8;
    QTest::newRow("23rd record")         << "records23.csv"           << FindingKind::StoppedEarly    << Severity::Warning     << 23 << 1  << 0;
    // "炭酸水","二酸化炭素（気体）","無色" is 22 characters: what is dropped begins after it.
    QTest::newRow("text after a quote")  << "text_dropped.csv"        << FindingKind::TextDropped     << Severity::Error       << 4  << 23 << 4;
    QTest::newRow("quote not in quotes") << "stray_quote.csv"         << FindingKind::StrayQuote      << Severity::Warning     << 3  << 24 << 3;
    QTest::newRow("missing comma")       << "missing_comma.csv"       << FindingKind::FieldCount      << Severity::Error       << 3  << 1  << 3;
    QTest::newRow("comma not quoted")    << "unquoted_comma.csv"      << FindingKind::FieldCount      << Severity::Error       << 3  << 1  << 3;
    QTest::newRow("blank line")          << "blank_line.csv"          << FindingKind::FieldCount      << Severity::Error       << 5  << 1  << 5;
    QTest::newRow("shifted name")        << "missing_comma.csv"       << FindingKind::WrongName       << Severity::Error       << 4  << 8  << 4;
    QTest::newRow("misspelt name")       << "wrong_name.csv"          << FindingKind::WrongName       << Severity::Error       << 3  << 2  << 3;
    QTest::newRow("swapped records")     << "swapped.csv"             << FindingKind::WrongName       << Severity::Error       << 4  << 2  << 4;
    QTest::newRow("missing record")      << "missing_record.csv"      << FindingKind::MissingRecord   << Severity::Error       << 8  << 1  << 8;
    // "硫酸銅水溶液","硫酸銅（固体）","青色透明","" : field 4's text at column 28.
    QTest::newRow("empty field")         << "empty_field.csv"         << FindingKind::EmptyField      << Severity::Warning     << 5  << 28 << 5;
    QTest::newRow("too long")            << "too_long.csv"            << FindingKind::TooLong         << Severity::Warning     << 2  << 22 << 2;
    // "塩酸","塩化水素（気体）","無色透明","鼻をさすようなにおい（刺激臭）","酸性","青→赤色","黄色","
    QTest::newRow("hint gives it away")  << "gives_away.csv"          << FindingKind::GivesAway       << Severity::Warning     << 6  << 60 << 6;
    QTest::newRow("same hints")          << "same_hints.csv"          << FindingKind::SameHints       << Severity::Warning     << 4  << 8  << 4;
    QTest::newRow("records 9 to 22")     << "extra_records.csv"       << FindingKind::ExtraRecords    << Severity::Information << 9  << 2  << 9;
    // Blank lines after the last record are mere information with record 0, while the blank line
    // between records above is an error that counts as record 5.
    QTest::newRow("blank lines at end")  << "blank_lines_at_end.csv"  << FindingKind::BlankLinesAtEnd << Severity::Information << 9  << 1  << 0;
    // clang-format on
}

// A fault with one cause is one finding that names it, not a finding for each line or place
// it shifts.
void TestCheck::namesTheRealCause_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<FindingKind>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("a middle record deleted")
        << "missing_middle.csv" << FindingKind::MissingRecord << u"「炭酸水」の記録がありません"_s;
    QTest::newRow("the last record deleted")
        << "missing_record.csv" << FindingKind::MissingRecord << u"「石灰水」の記録がありません"_s;
    QTest::newRow("a line break where one line shows")
        << "line_break.csv" << FindingKind::TooLong << u"に改行があります"_s;
    // Every line has the fault here, yet one finding speaks for all of them instead of one for
    // each line.
    QTest::newRow("an empty column after the last")
        << "empty_column.csv" << FindingKind::FieldCount << u"どの行も、終わりに空の項目"_s;
}

void TestCheck::namesTheRealCause()
{
    QFETCH(QString, file);
    QFETCH(FindingKind, kind);
    QFETCH(QString, says);
    const teacher::CheckResult r = teacher::checkFile(checkFixture(file));
    std::vector<teacher::Finding> ofKind;
    // Only the expected kind is counted. Other kinds may be present, such as the note on which
    // encoding was taken.
    std::copy_if(r.findings.begin(), r.findings.end(), std::back_inserter(ofKind),
                 [&](const teacher::Finding& f) { return f.kind == kind; });
    QVERIFY2(ofKind.size() == 1, qPrintable(describe(r)));
    QVERIFY2(ofKind.front().message.contains(says), qPrintable(ofKind.front().message));
}

void TestCheck::findings()
{
    QFETCH(QString, file);
    QFETCH(FindingKind, kind);
    QFETCH(Severity, severity);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, record);
    const teacher::CheckResult r = teacher::checkFile(checkFixture(file));
    // Kind and place together pick out the finding, so others of the same kind elsewhere do no
    // harm. Severity and record are compared afterwards, so that a mismatch there is reported as
    // such and not as a missing finding.
    const auto it = std::find_if(r.findings.begin(), r.findings.end(), [&](const teacher::Finding& f) {
        return f.kind == kind && f.line == line && f.column == column;
    });
    // QFAIL returns from the test, which keeps the end iterator from being dereferenced below.
    if (it == r.findings.end())
        QFAIL(qPrintable(QStringLiteral("no finding of kind %1 at %2:%3; found\n%4")
                             .arg(int(kind))
                             .arg(line)
                             .arg(column)
                             .arg(describe(r))));
    QCOMPARE(it->severity, severity);
    QCOMPARE(it->record, record);
    QVERIFY(!it->message.isEmpty());
}

void TestCheck::shippedFileHasNothingAboveInformation()
{
    const teacher::CheckResult r = teacher::checkFile(QStringLiteral(MIRETONA_ASSETS "/miretonadata.csv"));
    QVERIFY2(r.worst() == Severity::Information, qPrintable(describe(r)));
    // The count is checked as well, so a reading that ended early without reporting it would still
    // fail.
    QCOMPARE(r.completeRecords(), 8);
}

void TestCheck::cannotOpen_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("why");
    const QString dir = testsupport::scratch();
    QTest::newRow("missing") << dir + QStringLiteral("/nothing.csv")
                             << QStringLiteral("ファイルがありません");
    QTest::newRow("folder") << dir << QStringLiteral("フォルダー");
    const QString fifo = dir + QStringLiteral("/fifo.csv");
    // A pipe left by an earlier run would make mkfifo() fail, and the row would silently drop out.
    QFile::remove(fifo);
    // The row exists only where a pipe can be made. Opening a pipe for reading normally blocks
    // until a writer comes, and none ever does here, so the checker has to refuse it by its file
    // type.
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0)
        QTest::newRow("named pipe") << fifo << QStringLiteral("普通のファイルではありません");
}

void TestCheck::cannotOpen()
{
    QFETCH(QString, path);
    QFETCH(QString, why);
    const teacher::CheckResult r = teacher::checkFile(path);
    QVERIFY(!r.opened);
    QCOMPARE(r.findings.size(), std::size_t(1));
    QCOMPARE(r.findings[0].kind, FindingKind::CannotOpen);
    QCOMPARE(r.findings[0].line, 0);
    QVERIFY2(r.findings[0].message.contains(why), qPrintable(r.findings[0].message));
    QCOMPARE(teacher::exitStatus(r), 2);
}

// The names the solution records must carry are the answer buttons' captions, in the practice
// window's button order.
void TestCheck::namesAreTheAnswerButtonsCaptions()
{
    // Declared before the window that is given it, so that it is destroyed after that window.
    data::StudyTables practiceTables;
    // The data folder is state shared by the whole process: it is set before the window is built
    // and cleared again at the end for the tests that follow.
    data::setDataFolder(testsupport::outDir());
    practice::Mondai1 practice(nullptr, practiceTables);
    const char* buttons[] = {"Command12", "Command13", "Command14", "Command15",
                             "Command16", "Command17", "Command18"};
    // The first solution record goes with Command12 and the seventh with Command18. The array has
    // to grow with the range of records, or the index runs past its end.
    for (int r = data::kFirstSolutionRecord; r <= data::kLastSolutionRecord; ++r)
        QCOMPARE(practice.form().caption(buttons[r - data::kFirstSolutionRecord]), teacher::expectedName(r));
    data::setDataFolder({});
}

// What a pupil might hand in: a sparse file (zeros), one quote and then only line ends. The
// check holds what the reader consumed, never more than the read bound, and places its
// findings without a table of every line.
void TestCheck::endlessFileIsCheckedWithinTheReadBound_data()
{
    // The device gives head once and then filler over and over, up to size bytes. The last two
    // columns are the place just after the last character within the read bound.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("filler");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("lastLine");
    QTest::addColumn<int>("lastColumn");

    constexpr qint64 mib = 1024 * 1024;
    const int bound = int(data::kMaxReadBytes);
    QTest::newRow("sparse512MB") << QByteArray() << QByteArray(1, '\0') << 512 * mib << 1 << bound + 1;
    QTest::newRow("quoteThenLineEnds256MB")
        << QByteArray("\"") << QByteArray("\n") << 256 * mib << bound << 1;
    QTest::newRow("quoteThenCrLf") << QByteArray("\"") << QByteArray("\r\n") << 256 * mib
                                   << (bound - 1) / 2 + 1 << 1;
}

void TestCheck::endlessFileIsCheckedWithinTheReadBound()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, filler);
    QFETCH(qint64, size);
    QFETCH(int, lastLine);
    QFETCH(int, lastColumn);

    // Unbuffered, because QIODevice would otherwise read ahead into its own buffer and handedOut()
    // would count bytes that the checker never asked for.
    testsupport::EndlessDevice file(head, filler, size);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    const teacher::CheckResult r = teacher::checkDevice(file);
    QCOMPARE(r.report.stop, data::StopReason::SizeLimit);
    // What is kept ends exactly at the bound. The limit on handedOut() allows each pass one byte
    // more, enough to notice that the file goes on.
    QCOMPARE(r.bytes.size(), data::kMaxReadBytes);
    // Read once by the reader and once more to place the findings.
    QVERIFY2(file.handedOut() <= 2 * (data::kMaxReadBytes + 1),
             qPrintable(QString::number(file.handedOut())));
    const auto stop = std::find_if(r.findings.begin(), r.findings.end(), [](const teacher::Finding& f) {
        return f.kind == FindingKind::StoppedEarly;
    });
    QVERIFY2(stop != r.findings.end(), qPrintable(describe(r)));
    QCOMPARE(stop->severity, Severity::Error);
    // The record that was never completed began with the file's first character, so the stop is
    // placed there and not where reading ended.
    QCOMPARE(std::pair(stop->line, stop->column), std::pair(1, 1));
    // The missing records stand at the end of what was read.
    const auto missing = std::find_if(r.findings.begin(), r.findings.end(), [](const teacher::Finding& f) {
        return f.kind == FindingKind::MissingRecord;
    });
    QVERIFY2(missing != r.findings.end(), qPrintable(describe(r)));
    QCOMPARE(std::pair(missing->line, missing->column), std::pair(lastLine, lastColumn));
}

// A text far longer than a box shows is too long without laying all of it out; the cost is
// what the box holds, not the text's length.
void TestCheck::longTextIsNotLaidOutPastWhatABoxShows_data()
{
    // The second column is the most that measuring one box may lay out; 0 means that the length
    // alone must settle the answer. The texts differ in how they wrap: one unbroken word, kanji,
    // and short words with spaces.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("mostLaidOut");

    QTest::newRow("word64KiB") << QString(64 * 1024, QLatin1Char('a')) << qint64(0);
    QTest::newRow("kanji64KiB") << QString(64 * 1024, QChar(0x6F22)) << qint64(0);
    // Within the bound by characters, but far more than three lines: a short start settles it.
    QTest::newRow("word1000") << QString(1000, QLatin1Char('a')) << qint64(64 + 128 + 256);
    // 22000 times three characters is 66000, slightly more than the 65536 of the rows above.
    QTest::newRow("words64KiB") << QStringLiteral("ab ").repeated(22000) << qint64(0);
}

void TestCheck::longTextIsNotLaidOutPastWhatABoxShows()
{
    QFETCH(QString, text);
    QFETCH(qint64, mostLaidOut);

    teacher::BoxMeter meter;
    for (const teacher::Box& box : teacher::boxesFor(2, 10)) {
        const teacher::Fit fit = meter.measure(box, text);
        // With a vertical scroll bar the rest of the text can still be reached; without one it is
        // lost.
        QCOMPARE(fit, box.layout.hasVScroll ? teacher::Fit::Scrolls : teacher::Fit::Cut);
    }
    for (const teacher::Box& box : teacher::boxesFor(2, 3))
        QCOMPARE(meter.measure(box, text), teacher::Fit::Cut);
    // The meter adds up over all the boxes measured so far, hence the factor: for word1000 the
    // limit is 4 * 448 = 1792, and for the other rows it stays 0. It has to be compared before the
    // next measurement, which may add to the total.
    QVERIFY2(meter.laidOut() <= 4 * mostLaidOut, qPrintable(QString::number(meter.laidOut())));
    // What fits is still measured, and shows whole.
    QCOMPARE(meter.measure(teacher::boxesFor(2, 3).front(), QStringLiteral("青色透明")), teacher::Fit::Whole);
}

void TestCheck::commandLine_data()
{
    // The status is 0 when there is nothing above information, 1 for warnings and 2 for errors or
    // a file that cannot be opened. An empty firstProblem means that only information lines may
    // appear.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("firstProblem");
    QTest::newRow("shipped") << QStringLiteral(MIRETONA_ASSETS "/miretonadata.csv") << 0 << QString();
    QTest::newRow("warnings only") << checkFixture(QStringLiteral("empty_field.csv")) << 1
                                   << QStringLiteral(
                                          ":5:28: 警告: 記録5（硫酸銅水溶液）の項目4「におい」が空です。");
    QTest::newRow("errors") << checkFixture(QStringLiteral("missing_comma.csv")) << 2
                            << QStringLiteral(":3:1: エラー: この行の項目は 9 個で、10 個ではありません。");
    // A file that could not be opened has no line or column, so the severity follows the path
    // directly.
    QTest::newRow("missing") << testsupport::scratch() + QStringLiteral("/none.csv") << 2
                             << QStringLiteral(
                                    ": エラー: データファイルを開けません: ファイルがありません。");
}

void TestCheck::commandLine()
{
    QFETCH(QString, file);
    QFETCH(int, status);
    QFETCH(QString, firstProblem);
    QProcess p;
    p.setProcessEnvironment(withoutDisplay());
    p.start(program(), {QStringLiteral("--check"), file});
    QVERIFY(p.waitForFinished(30000));
    // An exit code means something only after a normal exit, so a crash has to be ruled out first.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // Only standard output is read, so the findings must go there. Skipping empty parts drops the
    // piece after the last newline.
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(p.exitCode(), status);
    QVERIFY(!lines.isEmpty());
    for (const QString& line : lines)
        QVERIFY2(line.startsWith(file + QLatin1Char(':')), qPrintable(line));
    // Finds the first line that is not information; the notes that may come before it are passed
    // over.
    const auto problem = std::find_if(
        lines.begin(), lines.end(), [](const QString& l) { return !l.contains(QStringLiteral(": 情報: ")); });
    if (firstProblem.isEmpty()) {
        QVERIFY2(problem == lines.end(), qPrintable(lines.join(QLatin1Char('\n'))));
    } else {
        QVERIFY(problem != lines.end());
        // Compared as a prefix, so the message may go on after the expected words.
        QVERIFY2(problem->startsWith(file + firstProblem), qPrintable(*problem));
    }
}

void TestCheck::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0
                            << QStringLiteral("使い方: miretona-data");
    // Only the major version is matched, so a new minor version needs no change here.
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                               << QStringLiteral("miretona-data 1.");
    QTest::newRow("unknown") << QStringList{QStringLiteral("--frobnicate")} << 2 << QStringLiteral("使い方:");
}

void TestCheck::helpAndVersionNeedNoDisplay()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, says);
    QProcess p;
    // A program that set up a display before reading its options would abort here, and the exit
    // status below would show it.
    p.setProcessEnvironment(withoutDisplay());
    p.start(program(), args);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), status);
    // Both streams are joined, as the test does not care which of them carries the usage text.
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QVERIFY2(out.contains(says), qPrintable(out));
}

// Supplies main() with a QApplication, which the widgets and fonts need. The .moc file is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestCheck)
#include "test_check.moc"
