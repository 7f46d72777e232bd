#include "teacher/check.h"
#include "teacher/editor.h"
#include "teacher/savefile.h"
#include "teacher/writer.h"

#include "data/loaddata.h"
#include "form/fonts.h"
#include "seams.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <tuple>
#include <unistd.h>

using namespace Qt::StringLiterals;
using data::Encoding;

namespace {

const QString kShipped = QStringLiteral(MIRETONA_ASSETS "/miretonadata.csv");
// A dated backup's name: miretonadata.csv.20261219-071500.bak.
const QRegularExpression kDated(QStringLiteral("^miretonadata\\.csv\\.\\d{8}-\\d{6}\\.bak$"));

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A folder of this test's own holding a copy of the shipped data file.
QString freshFolder(const char* name)
{
    const QString dir = testsupport::scratch() + QLatin1Char('/') + QLatin1String(name);
    // A run that stopped half way may have left the folder read-only.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QFile::copy(kShipped, dir + QStringLiteral("/miretonadata.csv"));
    QFile::setPermissions(dir + QStringLiteral("/miretonadata.csv"), QFile::ReadOwner | QFile::WriteOwner);
    return dir;
}

// A fresh copy of the shipped file, alone in its folder.
QString freshFile(const char* name) { return freshFolder(name) + QStringLiteral("/miretonadata.csv"); }

// Opens file in the editor, shows it and runs its check: the findings are those of the file.
[[nodiscard]] bool openShownAndChecked(teacher::Editor& editor, const QString& file)
{
    if (!editor.openFile(file))
        return false;
    editor.show();
    editor.recheckNow();
    return true;
}

QStringList namesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// An administrator passes every permission check; a teacher does not. As root, the checks
// below are made as a teacher would meet them, by giving up for good the capabilities that
// override file permissions (the rest of this test program needs none of them).
void meetPermissionsAsATeacher()
{
    if (::geteuid() != 0)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    QCOMPARE(::syscall(SYS_capget, &header, caps), 0L);
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        caps[0].effective &= ~(1u << cap);
        caps[0].permitted &= ~(1u << cap);
    }
    QCOMPARE(::syscall(SYS_capset, &header, caps), 0L);
}

// The grid's cell for a record and field: records 2 onward are rows 0 onward.
QTableWidgetItem* gridCell(teacher::Editor& e, int record, int field)
{
    return e.findChild<QTableWidget*>(QStringLiteral("grid"))->item(record - 2, field - 1);
}

void trigger(teacher::Editor& e, const char* action)
{
    auto* a = e.findChild<QAction*>(QString::fromLatin1(action));
    QVERIFY2(a, action);
    a->trigger();
}

} // namespace

class TestEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        form::setUpApplication(*qApp);
        teacher::Editor::setShippedFile(kShipped);
    }

    void roundTrip_data();
    void roundTrip();
    void anySavedFileReadsBackEqual_data();
    void anySavedFileReadsBackEqual();
    void refusedBeforeWriting_data();
    void refusedBeforeWriting();
    void refusedCharacterReplacedOrSavedAsUtf8();
    void editSaveReopen();
    void undoAndReset();
    void recheckAfterEditsFindsWhatAFreshCheckFinds();
    void findingJumpsToItsCell();
    void recordsAndCellsRearranged();
    void undoFromTheCellBox();
    void repairsInOneStep_data();
    void repairsInOneStep();
    void changedOnDiskIsNoticed_data();
    void changedOnDiskIsNoticed();
    void failedWriteLeavesOldFile_data();
    void failedWriteLeavesOldFile();
    void installedLinkKeepsPointingAtItsFile();
    void backupIsACopyAndLeftoversGo();
    void newerShippedTextsOffered();
    void fileNotWritableOpensReadOnly();
    void groupFolderNamesItsGroup();
    void longTextsAreShownCutAndKeptWhole_data();
    void longTextsAreShownCutAndKeptWhole();
    void fileRunningPastTheReadBoundIsToldSo();
    void findingsOfAnOutdatedCheckNeverShow();
    void closingDuringACheckWaitsForIt();
    void savingRightAfterAnEditUsesTheCells();
};

// Texts that break naive writers, each put into every kind of cell and read back by the
// pupils' own loader exactly as the editor showed it.
void TestEditor::roundTrip_data()
{
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QString>("text");
    struct Row {
        const char* name;
        QString text;
    };
    const Row rows[] = {
        {"commas", u"塩化ナトリウム,食塩,NaCl"_s},
        {"quotes without comma", u"「はい」と\"言う\"こと"_s},
        {"quotes with comma and at the ends", u"\"a\",b\""_s},
        {"doubled quotes", u"\"\"\""_s},
        {"look-alikes of the code page", u"10〜20‖−¢£¬—"_s},
        {"CR LF inside", u"一行目\r\n二行目"_s},
        {"bare LF and CR", u"上\n中\r下"_s},
        {"ideographic spaces", u"\u3000前後に全角の空白\u3000"_s},
        {"blanks at the ends", u"  前後の空白  "_s},
        {"0x5C trail bytes", u"ソ表能十申予"_s},
        {"backslash", u"C:\\data\\x"_s},
        {"half-width katakana", u"ｴｷﾀｲﾉﾋﾞｰｶｰ"_s},
        {"NEC specials", u"①②Ⅰ㈱№∑"_s},
        {"IBM extensions", u"纊褜鍈ⅰ￢"_s},
        {"empty", QString()},
    };
    for (Encoding enc : {Encoding::Cp932, Encoding::Utf8})
        for (const Row& r : rows)
            QTest::addRow("%s %s", enc == Encoding::Cp932 ? "Shift_JIS" : "UTF-8", r.name) << enc << r.text;
    QTest::newRow("UTF-8 beyond Shift_JIS") << Encoding::Utf8 << u"🧪 €ẞ"_s;
}

void TestEditor::roundTrip()
{
    QFETCH(Encoding, encoding);
    QFETCH(QString, text);
    const teacher::CheckResult shipped = teacher::checkFile(kShipped);
    data::DataTable table;
    for (int r = 1; r <= data::kLastSolutionRecord; ++r)
        for (int f = 1; f <= data::kFieldsPerRecord; ++f)
            table.setCell(r, f, shipped.table->cell(r, f));
    // A heading, a name, a one-line value and the last field of a record.
    const int cells[][2] = {{1, 4}, {3, 1}, {4, 5}, {8, 10}};
    for (const auto& c : cells)
        table.setCell(c[0], c[1], text);
    const teacher::Written w = teacher::writeRecords(table, 8, encoding);
    QVERIFY(w.refusals.empty());
    QVERIFY(w.bytes.endsWith("\r\n"));
    const QString dir = freshFolder("roundtrip");
    writeBytes(dir + QStringLiteral("/miretonadata.csv"), w.bytes);

    data::setDataFolder(dir);
    data::DataTable pupils;
    qint16 nrec = 0;
    const data::ReadReport report = data::loaddata(pupils, nrec);
    data::setDataFolder({});
    QCOMPARE(report.stop, data::StopReason::EndOfFile);
    QCOMPARE(report.encoding, encoding);
    QCOMPARE(nrec, qint16(8));
    // In Shift_JIS a look-alike reads back as the code page's own character, which looks the same.
    const QString shown = teacher::asRead(text, encoding);
    if (encoding == Encoding::Cp932 && text.contains(u'〜'))
        QVERIFY(w.bytes.contains("10\x81\x60"
                                 "20"));
    for (const auto& c : cells)
        table.setCell(c[0], c[1], shown);

    teacher::Editor editor;
    QVERIFY(editor.openFile(dir + QStringLiteral("/miretonadata.csv")));
    QCOMPARE(editor.encoding(), encoding);
    for (int r = 1; r <= data::kLastSolutionRecord; ++r)
        for (int f = 1; f <= data::kFieldsPerRecord; ++f) {
            QCOMPARE(pupils.cell(r, f), table.cell(r, f));
            QCOMPARE(editor.cell(r, f), table.cell(r, f));
            if (r >= 2)
                QCOMPARE(gridCell(editor, r, f)->text(), table.cell(r, f));
        }
    // Saving again changes no byte.
    QVERIFY(editor.saveAs(dir + QStringLiteral("/again.csv")));
    QCOMPARE(readAll(dir + QStringLiteral("/again.csv")), w.bytes);
}

void TestEditor::anySavedFileReadsBackEqual_data()
{
    QTest::addColumn<Encoding>("encoding");
    QTest::newRow("Shift_JIS") << Encoding::Cp932;
    QTest::newRow("UTF-8") << Encoding::Utf8;
}

// Random tables of the pieces that break writers and readers (quotes, commas, every line end,
// blanks at the ends, 0x5C trail bytes, half-width katakana, the code page's look-alikes):
// whatever the writer accepts, the pupils' reader reads back cell for cell, and the check
// finds nothing wrong with the file's structure.
void TestEditor::anySavedFileReadsBackEqual()
{
    QFETCH(Encoding, encoding);
    const QStringList pieces = {u"\""_s, u"\"\""_s, u","_s,      u"\r\n"_s, u"\n"_s,   u"\r"_s,
                                u" "_s,  u"\t"_s,   u"\u3000"_s, u"〜"_s,   u"‖"_s,    u"−"_s,
                                u"¢"_s,  u"£"_s,    u"¬"_s,      u"—"_s,    u"～"_s,   u"ソ表"_s,
                                u"ｱｲ"_s, u"①"_s,    u"\\"_s,     u"a"_s,    u"塩酸"_s, u"x,\"y"_s};
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    for (int round = 0; round < 300; ++round) {
        data::DataTable table;
        const int records = 1 + int(random.bounded(22));
        for (int r = 1; r <= records; ++r)
            for (int f = 1; f <= 10; ++f) {
                QString text;
                for (int n = int(random.bounded(6)); n > 0; --n)
                    text += pieces.at(int(random.bounded(pieces.size())));
                table.setCell(r, f, text);
            }
        const teacher::Written w = teacher::writeRecords(table, records, encoding);
        if (!w.refusals.empty())
            QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(w.refusals.front().message)));
        QByteArray bytes = w.bytes;
        QBuffer file(&bytes);
        QVERIFY(file.open(QIODevice::ReadOnly));
        data::DataTable pupils;
        qint16 nrec = 0;
        const data::ReadReport report = data::readRecords(file, pupils, nrec);
        QCOMPARE(report.stop, data::StopReason::EndOfFile);
        QCOMPARE(report.encoding, encoding);
        QCOMPARE(int(nrec), records);
        for (int r = 1; r <= records; ++r)
            for (int f = 1; f <= 10; ++f)
                if (pupils.cell(r, f) != teacher::asRead(table.cell(r, f), encoding))
                    QFAIL(qPrintable(QStringLiteral("seed %1, record %2 field %3: wrote \"%4\", read \"%5\"")
                                         .arg(seed)
                                         .arg(r)
                                         .arg(f)
                                         .arg(table.cell(r, f), pupils.cell(r, f))));
        QVERIFY(file.seek(0));
        for (const teacher::Finding& f : teacher::checkDevice(file, teacher::Measure::Skip).findings)
            QVERIFY2(f.kind != teacher::FindingKind::FieldCount &&
                         f.kind != teacher::FindingKind::TextDropped &&
                         f.kind != teacher::FindingKind::StrayQuote &&
                         f.kind != teacher::FindingKind::StoppedEarly &&
                         f.kind != teacher::FindingKind::Undecodable,
                     qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(f.message)));
    }
}

void TestEditor::refusedBeforeWriting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("says");
    QTest::newRow("yen sign") << u"100¥"_s << u"「¥」（U+00A5）"_s;
    QTest::newRow("emoji") << u"試験管🧪"_s << u"「🧪」（U+1F9EA）"_s;
    QTest::newRow("replacement character") << u"読めない\uFFFD"_s << u"（U+FFFD）"_s;
}

// A cell that cannot be written so that it reads back the same stops the save before any
// byte is written, naming the cell and the character.
void TestEditor::refusedBeforeWriting()
{
    QFETCH(QString, text);
    QFETCH(QString, says);
    const QString dir = freshFolder("refused");
    const QString file = dir + QStringLiteral("/miretonadata.csv");
    const QByteArray before = readAll(file);
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(editor.openFile(file));
    editor.setCell(3, 5, text);
    QVERIFY(!editor.save());
    QCOMPARE(seams.boxes.size(), 1);
    const QString box = seams.boxes.front().text;
    QVERIFY2(box.contains(u"記録3（砂糖水）の項目5「性質」"_s) && box.contains(says), qPrintable(box));
    QCOMPARE(readAll(file), before);
    QCOMPARE(namesIn(dir), QStringList{QStringLiteral("miretonadata.csv")});
    // The finding marks the cell until it is fixed.
    editor.recheckNow();
    const auto& found = editor.findings();
    QVERIFY(std::any_of(found.begin(), found.end(), [](const teacher::Finding& f) {
        return f.kind == teacher::FindingKind::Unwritable && f.record == 3 && f.field == 5;
    }));
    QVERIFY(gridCell(editor, 3, 5)->background().style() != Qt::NoBrush);
}

// Through the widgets: choose a cell, type into the cell box, save with the menu, open again.
// The two ways out a refusal offers: replace the character through the file (the dialog starts
// with it), or save the file as UTF-8, which the pupils' reader reads.
void TestEditor::refusedCharacterReplacedOrSavedAsUtf8()
{
    const QString dir = freshFolder("wayout");
    const QString file = dir + QStringLiteral("/miretonadata.csv");
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(editor.openFile(file));
    editor.setCell(3, 5, u"100¥"_s);
    editor.setCell(4, 5, u"¥だけ"_s);
    QString offered;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        for (auto* edit : dialog->findChildren<QLineEdit*>()) {
            if (edit->accessibleName() == u"探す文字"_s)
                offered = edit->text();
            else
                edit->setText(u"円"_s);
        }
        dialog->accept();
    });
    trigger(editor, "replace");
    QCOMPARE(offered, u"¥"_s);
    QCOMPARE(editor.cell(3, 5), u"100円"_s);
    QCOMPARE(editor.cell(4, 5), u"円だけ"_s);
    QVERIFY(editor.save());
    QVERIFY(seams.boxes.isEmpty());

    editor.setCell(3, 5, u"100¥ 🧪"_s);
    QVERIFY(!editor.save());
    QVERIFY(seams.boxes.front().text.contains(u"UTF-8（BOM 付き）で保存"_s));
    trigger(editor, "saveUtf8");
    QCOMPARE(editor.encoding(), Encoding::Utf8);
    QVERIFY(readAll(file).startsWith("\xEF\xBB\xBF"));
    data::setDataFolder(dir);
    data::DataTable pupils;
    qint16 nrec = 0;
    QCOMPARE(data::loaddata(pupils, nrec).encoding, Encoding::Utf8);
    data::setDataFolder({});
    QCOMPARE(pupils.cell(3, 5), u"100¥ 🧪"_s);
    QCOMPARE(pupils.cell(4, 5), u"円だけ"_s);
}

void TestEditor::editSaveReopen()
{
    const QString dir = freshFolder("edit");
    const QString file = dir + QStringLiteral("/miretonadata.csv");
    const QByteArray before = readAll(file);
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(editor.openFile(file));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto* grid = editor.findChild<QTableWidget*>(QStringLiteral("grid"));
    grid->setCurrentCell(0, 2); // 食塩水, field 3
    auto* box = editor.findChild<QPlainTextEdit*>(QStringLiteral("cellBox"));
    QCOMPARE(box->toPlainText(), u"無色透明"_s);
    box->setFocus();
    box->selectAll();
    // Japanese comes in as an input method's commit, as it does from a real keyboard.
    QInputMethodEvent typed;
    typed.setCommitString(u"うすい青色"_s);
    QApplication::sendEvent(box, &typed);
    QCOMPARE(gridCell(editor, 2, 3)->text(), u"うすい青色"_s);
    QVERIFY(editor.windowTitle().startsWith(u'*'));
    trigger(editor, "save");
    QVERIFY2(seams.boxes.isEmpty(), seams.boxes.isEmpty() ? "" : qPrintable(seams.boxes.front().text));
    QVERIFY(!editor.windowTitle().startsWith(u'*'));
    QCOMPARE(readAll(file + QStringLiteral(".bak")), before);
    QStringList names = namesIn(dir);
    const QStringList dated = names.filter(kDated);
    QCOMPARE(dated.size(), 1);
    QCOMPARE(readAll(dir + QLatin1Char('/') + dated.front()), before);
    names.removeAll(dated.front());
    QCOMPARE(names,
             (QStringList{QStringLiteral("miretonadata.csv"), QStringLiteral("miretonadata.csv.bak")}));

    const QByteArray after = readAll(file);
    QVERIFY(after.startsWith(
        "\"\x90\x85\x97\x6e\x89\x74\x82\xcc\x96\xbc\x91\x4f\",")); // "水溶液の名前", in Shift_JIS
    QCOMPARE(after.count("\r\n"), 8);
    QCOMPARE(after.count('\n'), 8);
    teacher::Editor reopened;
    QVERIFY(reopened.openFile(file));
    QCOMPARE(reopened.cell(2, 3), u"うすい青色"_s);
    QCOMPARE(reopened.cell(2, 4), editor.cell(2, 4));
}

void TestEditor::undoAndReset()
{
    const QString file = freshFile("undo");
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(editor.openFile(file));
    editor.setCell(5, 3, u"赤色"_s);
    editor.setCell(1, 2, u"溶けているもの"_s);
    trigger(editor, "undo");
    QCOMPARE(editor.cell(1, 2), u"溶質（状態）"_s);
    QCOMPARE(editor.cell(5, 3), u"赤色"_s);
    trigger(editor, "undo");
    QCOMPARE(editor.cell(5, 3), u"青色透明"_s);
    QVERIFY(!editor.isModified());
    trigger(editor, "redo");
    QCOMPARE(editor.cell(5, 3), u"赤色"_s);

    // Reset asks first; "no" changes nothing, "yes" puts the shipped texts back, undoably.
    seams.answer = platform::Answer::No;
    trigger(editor, "reset");
    QCOMPARE(seams.boxes.size(), 1);
    QCOMPARE(seams.boxes.front().buttons, platform::Buttons::YesNo);
    QCOMPARE(editor.cell(5, 3), u"赤色"_s);
    seams.answer = platform::Answer::Yes;
    trigger(editor, "reset");
    QCOMPARE(editor.cell(5, 3), u"青色透明"_s);
    QCOMPARE(gridCell(editor, 5, 3)->text(), u"青色透明"_s);
    trigger(editor, "undo");
    QCOMPARE(editor.cell(5, 3), u"赤色"_s);
}

// The re-check after an edit measures and encodes again only the cells that changed; what it
// finds is what a check of the whole contents from nothing finds.
void TestEditor::recheckAfterEditsFindsWhatAFreshCheckFinds()
{
    const QString file = freshFile("recheck");
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(openShownAndChecked(editor, file));
    const QString longText = QString(3000, u'あ');
    const auto edit = [&](int record, int field, const QString& text) {
        editor.setCell(record, field, text);
        editor.recheckNow();
    };
    edit(3, 5, longText);                      // too long for its boxes
    edit(1, 2, u"溶けて\r\nいるもの"_s);       // a line break in a one-line heading
    edit(4, 6, editor.cell(4, 2) + u"です"_s); // gives the answer away
    edit(5, 7, u"🧪"_s);                     // not in Shift_JIS: nothing is written
    edit(5, 7, u"とうめい"_s);
    edit(3, 5, longText + u"い"_s);
    edit(6, 3, longText);
    edit(6, 3, u"白色"_s);
    trigger(editor, "undo");
    editor.recheckNow();
    edit(2, 4, QString(40000, u'x'));
    edit(4, 5, u"水にとけて見えなくなる"_s);
    edit(4, 5, editor.cell(4, 5) + longText); // the same start, no longer fitting
    // Typing on without a pause: each edit asks for a check while the one before still runs.
    for (int i = 0; i < 6; ++i) {
        editor.setCell(6, 5, editor.cell(6, 5) + (i % 2 ? longText : u"の"_s));
        editor.startCheck();
    }
    QVERIFY(QTest::qWaitFor([&] { return !editor.checkPending(); }, 20000));
    const std::vector<teacher::Finding> found = editor.findings();
    QVERIFY(std::any_of(found.begin(), found.end(),
                        [](const teacher::Finding& f) { return f.kind == teacher::FindingKind::TooLong; }));

    // The same contents saved and opened in a new editor: checked once, from nothing.
    QVERIFY(editor.save());
    teacher::Editor fresh;
    QVERIFY(fresh.openFile(file));
    fresh.recheckNow();
    const auto tuple = [](const teacher::Finding& f) {
        return std::tuple(int(f.severity), int(f.kind), f.line, f.column, f.record, f.field, f.message);
    };
    QCOMPARE(fresh.findings().size(), found.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        QVERIFY2(tuple(fresh.findings()[i]) == tuple(found[i]), qPrintable(found[i].message));
}

// A finding chosen in the list puts the grid on its cell, and the cell is marked.
void TestEditor::findingJumpsToItsCell()
{
    const QString file = freshFile("jump");
    QFile::remove(file);
    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("check/wrong_name.csv")), file));
    teacher::Editor editor;
    QVERIFY(editor.openFile(file));
    auto* list = editor.findChild<QListWidget*>(QStringLiteral("findings"));
    QListWidgetItem* wrong = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains(u"「砂糖水」のはず"_s))
            wrong = list->item(i);
    QVERIFY(wrong);
    QVERIFY(gridCell(editor, 3, 1)->background().style() != Qt::NoBrush);
    QVERIFY(gridCell(editor, 3, 2)->background().style() == Qt::NoBrush);
    list->setCurrentItem(wrong);
    emit list->itemActivated(wrong);
    auto* grid = editor.findChild<QTableWidget*>(QStringLiteral("grid"));
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(grid->currentColumn(), 0);
    QCOMPARE(editor.findChild<QPlainTextEdit*>(QStringLiteral("cellBox"))->toPlainText(), u"砂糖"_s);
    // Fixed, the finding goes.
    editor.setCell(3, 1, u"砂糖水"_s);
    editor.recheckNow();
    QVERIFY(gridCell(editor, 3, 1)->background().style() == Qt::NoBrush);
}

// Insert, duplicate, delete and move a record; copy, paste and fill cells; replace through the
// whole file: each one step that one undo takes back.
void TestEditor::recordsAndCellsRearranged()
{
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(editor.openFile(freshFile("rearranged")));
    auto snapshot = [&] {
        QStringList cells;
        for (int r = 1; r <= editor.records(); ++r)
            for (int f = 1; f <= 10; ++f)
                cells << editor.cell(r, f);
        return cells;
    };
    const QStringList shipped = snapshot();
    auto undoneToShipped = [&] {
        trigger(editor, "undo");
        QCOMPARE(snapshot(), shipped);
        QCOMPARE(editor.records(), 8);
    };

    QVERIFY(editor.moveRecord(3, 1));
    QCOMPARE(editor.cell(3, 1), u"炭酸水"_s);
    QCOMPARE(editor.cell(4, 1), u"砂糖水"_s);
    QCOMPARE(gridCell(editor, 4, 1)->text(), u"砂糖水"_s);
    undoneToShipped();
    QVERIFY(!editor.moveRecord(2, -1)); // the heading stays where it is

    QVERIFY(editor.duplicateRecord(2));
    QCOMPARE(editor.records(), 9);
    QCOMPARE(editor.cell(3, 1), u"食塩水"_s);
    QCOMPARE(editor.cell(3, 10), editor.cell(2, 10));
    QCOMPARE(editor.cell(9, 1), u"石灰水"_s);
    QVERIFY(editor.deleteRecord(3));
    QCOMPARE(snapshot(), shipped);
    trigger(editor, "undo");
    undoneToShipped();

    QVERIFY(editor.insertRecord(4));
    QCOMPARE(editor.cell(4, 1), QString());
    QCOMPARE(editor.cell(5, 1), u"炭酸水"_s);
    undoneToShipped();

    auto* grid = editor.findChild<QTableWidget*>(QStringLiteral("grid"));
    grid->setCurrentCell(0, 1); // record 2, field 2
    grid->setRangeSelected(QTableWidgetSelectionRange(0, 1, 1, 2), true);
    editor.copyCells();
    grid->clearSelection();
    grid->setCurrentCell(3, 1); // record 5, field 2
    editor.pasteCells();
    QCOMPARE(editor.cell(5, 2), shipped.at(10 + 1));
    QCOMPARE(editor.cell(5, 3), shipped.at(10 + 2));
    QCOMPARE(editor.cell(6, 2), shipped.at(20 + 1));
    QCOMPARE(editor.cell(6, 3), shipped.at(20 + 2));
    QCOMPARE(editor.cell(7, 2), shipped.at(60 + 1));
    undoneToShipped();

    grid->clearSelection();
    grid->setCurrentCell(0, 4);
    grid->setRangeSelected(QTableWidgetSelectionRange(0, 4, 2, 4), true);
    editor.fillDown();
    QCOMPARE(editor.cell(3, 5), editor.cell(2, 5));
    QCOMPARE(editor.cell(4, 5), editor.cell(2, 5));
    QCOMPARE(editor.cell(5, 5), shipped.at(40 + 4));
    undoneToShipped();

    const int times = int(shipped.join(QLatin1Char('|')).count(u"無色透明"_s));
    QVERIFY(times >= 2);
    QCOMPARE(editor.replaceEverywhere(u"無色透明"_s, u"透明"_s), times);
    QVERIFY(!snapshot().join(QLatin1Char('|')).contains(u"無色透明"_s));
    undoneToShipped();
}

// Ctrl+Z is the window's undo wherever the keyboard is, the cell box included.
void TestEditor::undoFromTheCellBox()
{
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(editor.openFile(freshFile("undobox")));
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    const QString before = editor.cell(2, 3);
    gridCell(editor, 2, 3)->setText(u"白色"_s); // as typed into the grid
    QCOMPARE(editor.cell(2, 3), u"白色"_s);
    auto* box = editor.findChild<QPlainTextEdit*>(QStringLiteral("cellBox"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.cell(2, 3), before);
    QTest::keyClick(box, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(editor.cell(2, 3), u"白色"_s);
    seams.answer = platform::Answer::Yes; // close without saving
}

void TestEditor::repairsInOneStep_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("record"); // a cell the repair cannot know and leaves as read; 0: none
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("blank line") << "blank_line.csv"
                                << "repairLines" << 0 << 0 << QString();
    QTest::newRow("empty column after the last") << "empty_column.csv"
                                                 << "repairLines" << 0 << 0 << QString();
    QTest::newRow("missing comma") << "missing_comma.csv"
                                   << "repairLines" << 0 << 0 << QString();
    QTest::newRow("comma not quoted") << "unquoted_comma.csv"
                                      << "repairLines" << 3 << 10 << u"電流が、流れない,ので"_s;
    QTest::newRow("swapped records") << "swapped.csv"
                                     << "repairOrder" << 0 << 0 << QString();
    QTest::newRow("doubled record") << "doubled.csv"
                                    << "repairOrder" << 0 << 0 << QString();
    QTest::newRow("missing record") << "missing_middle.csv"
                                    << "repairOrder" << 4 << 2 << QString();
}

// Each structural mistake the check finds is put right by one repair, shown before it is made:
// the shipped contents come back, save for what the file no longer holds.
void TestEditor::repairsInOneStep()
{
    QFETCH(QString, file);
    QFETCH(QString, action);
    QFETCH(int, record);
    QFETCH(int, field);
    QFETCH(QString, text);
    const QString dir = freshFolder("repair");
    QFile::remove(dir + QStringLiteral("/miretonadata.csv"));
    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("check/") + file),
                        dir + QStringLiteral("/miretonadata.csv")));
    const teacher::CheckResult shipped = teacher::checkFile(kShipped);
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(editor.openFile(dir + QStringLiteral("/miretonadata.csv")));
    seams.answer = platform::Answer::No;
    trigger(editor, action.toLatin1().constData());
    QCOMPARE(seams.boxes.size(), 1);
    QCOMPARE(seams.boxes.front().buttons, platform::Buttons::YesNo);
    QVERIFY(!editor.isModified());
    seams.answer = platform::Answer::Yes;
    trigger(editor, action.toLatin1().constData());
    QCOMPARE(seams.boxes.size(), 2);
    QCOMPARE(editor.records(), 8);
    for (int r = 1; r <= 8; ++r)
        for (int f = 1; f <= 10; ++f) {
            if (r == record && (f == field || (field == 2 && f > 2)))
                QCOMPARE(editor.cell(r, f), text);
            else
                QCOMPARE(editor.cell(r, f), shipped.table->cell(r, f));
        }
    // Saved, the file holds no structural finding any more.
    QVERIFY(editor.save());
    for (const teacher::Finding& f : teacher::checkFile(dir + QStringLiteral("/miretonadata.csv")).findings)
        QVERIFY2(f.kind != teacher::FindingKind::FieldCount && f.kind != teacher::FindingKind::WrongName &&
                     f.kind != teacher::FindingKind::StoppedEarly &&
                     f.kind != teacher::FindingKind::BlankLinesAtEnd,
                 qPrintable(f.message));
}

void TestEditor::changedOnDiskIsNoticed_data()
{
    QTest::addColumn<platform::Answer>("answer");
    QTest::newRow("keep the other change") << platform::Answer::No;
    QTest::newRow("overwrite it") << platform::Answer::Yes;
}

void TestEditor::changedOnDiskIsNoticed()
{
    QFETCH(platform::Answer, answer);
    const QString file = freshFile("changed");
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(editor.openFile(file));
    editor.setCell(2, 3, u"白色"_s);
    // Someone else saves the file meanwhile, keeping its size: the first 無色 becomes 青色.
    QByteArray other = readAll(file);
    const qsizetype at = other.indexOf("\x96\xb3\x90\x46");
    QVERIFY(at > 0);
    other.replace(at, 4, "\x90\xc2\x90\x46");
    writeBytes(file, other);
    seams.answer = answer;
    const bool saved = editor.save();
    QCOMPARE(seams.boxes.size(), 1);
    QVERIFY(seams.boxes.front().text.contains(u"ほかのプログラムで変更されています"_s));
    // Enter keeps the other program's change; the box says whose it is.
    QCOMPARE(seams.boxes.front().buttons, platform::Buttons::YesNoDefaultNo);
    QCOMPARE(seams.boxes.front().title, u"ミレトナ データ編集"_s);
    QCOMPARE(saved, answer == platform::Answer::Yes);
    if (saved) {
        QCOMPARE(readAll(file + QStringLiteral(".bak")), other);
        QVERIFY(readAll(file) != other);
    } else {
        QCOMPARE(readAll(file), other);
        QVERIFY(!QFile::exists(file + QStringLiteral(".bak")));
    }
}

void TestEditor::failedWriteLeavesOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("disk full") << QStringLiteral("full");
    QTest::newRow("read-only folder") << QStringLiteral("readonly");
}

// A full disk is a file-size limit here (writes past it fail as on a full disk, without
// needing a small file system); a read-only folder takes no temporary file.
void TestEditor::failedWriteLeavesOldFile()
{
    QFETCH(QString, how);
    const QString dir = freshFolder(how == u"full" ? "full" : "readonly");
    const QString file = dir + QStringLiteral("/miretonadata.csv");
    writeBytes(file + QStringLiteral(".bak"), "older");
    const QByteArray before = readAll(file);
    const QStringList names = namesIn(dir);
    const QByteArray bigger = before + QByteArray(64 * 1024, 'x');
    QString error;
    if (how == u"full") {
        rlimit was{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &was), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = was;
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        error = teacher::replaceFile(file, bigger);
        ::setrlimit(RLIMIT_FSIZE, &was);
        std::signal(SIGXFSZ, oldHandler);
    } else {
        meetPermissionsAsATeacher();
        QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
        error = teacher::replaceFile(file, bigger);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QVERIFY2(!error.isEmpty(), "the write should have failed");
    QVERIFY2(error.contains(u"元のファイルはそのままです"_s), qPrintable(error));
    QCOMPARE(readAll(file), before);
    QCOMPARE(readAll(file + QStringLiteral(".bak")), QByteArray("older"));
    QCOMPARE(namesIn(dir), names);
}

// The installed data file is a link into /etc; saving writes the file it points at and
// leaves the link in place.
void TestEditor::installedLinkKeepsPointingAtItsFile()
{
    const QString dir = freshFolder("link");
    QDir().mkpath(dir + QStringLiteral("/etc"));
    QDir().mkpath(dir + QStringLiteral("/program"));
    const QString real = dir + QStringLiteral("/etc/miretonadata.csv");
    const QString link = dir + QStringLiteral("/program/miretonadata.csv");
    QVERIFY(QFile::rename(dir + QStringLiteral("/miretonadata.csv"), real));
    QVERIFY(QFile::link(real, link));
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(editor.openFile(link));
    editor.setCell(8, 3, u"白くにごった"_s);
    QVERIFY(editor.save());
    QCOMPARE(QFileInfo(link).symLinkTarget(), real);
    QVERIFY(QFile::exists(real + QStringLiteral(".bak")));
    QVERIFY(!QFile::exists(link + QStringLiteral(".bak")));
    teacher::Editor reopened;
    QVERIFY(reopened.openFile(link));
    QCOMPARE(reopened.cell(8, 3), u"白くにごった"_s);
}

// FAT, exFAT and many shares have no hard links: the backup is a file of its own. Temporary
// files a save cut short left behind go at the next save; one a save running now made stays.
void TestEditor::backupIsACopyAndLeftoversGo()
{
    const QString dir = freshFolder("leftovers");
    const QString file = dir + QStringLiteral("/miretonadata.csv");
    const QByteArray before = readAll(file);
    const QString stale = dir + QStringLiteral("/.miretonadata.csv.Ab12Cd");
    const QString staleBackup = dir + QStringLiteral("/.miretonadata.csv.bak.Ef34Gh");
    const QString fresh = dir + QStringLiteral("/.miretonadata.csv.Ij56Kl");
    for (const QString& f : {stale, staleBackup, fresh})
        writeBytes(f, "half");
    const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const QString& f : {stale, staleBackup})
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(f).constData(), hourAgo, 0), 0);
    QCOMPARE(teacher::replaceFile(file, "new"), QString());
    QCOMPARE(readAll(file), QByteArray("new"));
    QCOMPARE(readAll(file + QStringLiteral(".bak")), before);
    struct stat saved {
    }, backup{};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &saved), 0);
    QCOMPARE(::stat(QFile::encodeName(file + QStringLiteral(".bak")).constData(), &backup), 0);
    QVERIFY(saved.st_ino != backup.st_ino);
    QCOMPARE(saved.st_nlink, nlink_t(1));
    QCOMPARE(backup.st_nlink, nlink_t(1));
    QStringList names = namesIn(dir);
    QCOMPARE(names.filter(kDated).size(), 1);
    names.removeAll(names.filter(kDated).front());
    QCOMPARE(names,
             (QStringList{QStringLiteral(".miretonadata.csv.Ij56Kl"), QStringLiteral("miretonadata.csv"),
                          QStringLiteral("miretonadata.csv.bak")}));

    // Dated backups: the newest five are kept.
    for (int n = 1; n <= 6; ++n)
        writeBytes(dir + QStringLiteral("/miretonadata.csv.20200101-00000%1.bak").arg(n), "old");
    QCOMPARE(teacher::replaceFile(file, "newer"), QString());
    names = namesIn(dir).filter(kDated);
    QCOMPARE(names.size(), 5);
    QCOMPARE(names.front(), QStringLiteral("miretonadata.csv.20200101-000003.bak"));
    QVERIFY(!names.back().startsWith(u"miretonadata.csv.2020"_s));
}

// An upgrade that found the file edited leaves the new shipped texts beside it: the editor
// lists each cell where they differ and takes over the ones the teacher chooses.
void TestEditor::newerShippedTextsOffered()
{
    const QString file = freshFile("newer");
    const teacher::CheckResult shipped = teacher::checkFile(kShipped);
    data::DataTable newer = *shipped.table;
    newer.setCell(3, 5, u"中性（新）"_s);
    writeBytes(file + QStringLiteral(".dpkg-dist"), teacher::writeRecords(newer, 8, Encoding::Cp932).bytes);
    data::DataTable edited = *shipped.table;
    edited.setCell(2, 3, u"先生の色"_s);
    writeBytes(file, teacher::writeRecords(edited, 8, Encoding::Cp932).bytes);
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(editor.openFile(file));
    QVERIFY(editor.hasNewerShipped());
    QVERIFY(editor.findChild<QLabel*>(QStringLiteral("banner"))->text().contains(u".dpkg-dist"_s));
    auto offered = [&] {
        QList<QPair<int, int>> cells;
        for (const teacher::Finding& f : editor.findings())
            if (f.kind == teacher::FindingKind::NewerShipped)
                cells.append({f.record, f.field});
        return cells;
    };
    QCOMPARE(offered(), (QList<QPair<int, int>>{{2, 3}, {3, 5}}));
    QVERIFY(editor.takeNewerShipped(3, 5));
    QCOMPARE(editor.cell(3, 5), u"中性（新）"_s);
    QCOMPARE(editor.cell(2, 3), u"先生の色"_s);
    QCOMPARE(offered(), (QList<QPair<int, int>>{{2, 3}}));
    seams.answer = platform::Answer::Yes;
}

void TestEditor::fileNotWritableOpensReadOnly()
{
    meetPermissionsAsATeacher();
    const QString dir = freshFolder("notmine");
    const QString file = dir + QStringLiteral("/miretonadata.csv");
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
    const QByteArray before = readAll(file);
    testsupport::RecordedSeams seams;
    {
        teacher::Editor editor;
        QVERIFY(editor.openFile(file));
        QVERIFY(editor.isReadOnly());
        auto* banner = editor.findChild<QLabel*>(QStringLiteral("banner"));
        QVERIFY(!banner->isHidden());
        QVERIFY2(banner->text().contains(u"読み取り専用"_s) &&
                     banner->text().contains(u"sudo miretona-data"_s) &&
                     banner->text().contains(u"別の場所に保存"_s),
                 qPrintable(banner->text()));
        QVERIFY(editor.windowTitle().contains(u"読み取り専用"_s));
        QVERIFY(!editor.findChild<QAction*>(QStringLiteral("save"))->isEnabled());
        QVERIFY(editor.findChild<QAction*>(QStringLiteral("saveAs"))->isEnabled());
        editor.setCell(2, 3, u"白色"_s);
        QVERIFY(!editor.save());
        QCOMPARE(readAll(file), before);
        // Saved elsewhere, the copy is the teacher's own and may be written.
        const QString elsewhere = testsupport::scratch() + QStringLiteral("/elsewhere.csv");
        QFile::remove(elsewhere);
        QVERIFY(editor.saveAs(elsewhere));
        QVERIFY(!editor.isReadOnly());
        QCOMPARE(teacher::checkFile(elsewhere).table->cell(2, 3), u"白色"_s);
        seams.answer = platform::Answer::Yes; // close without asking again
    }
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(readAll(file), before);
}

// A folder its group may write, as the package sets up /etc/miretona: someone outside the group
// is told which group to ask for, with the line the administrator types.
void TestEditor::groupFolderNamesItsGroup()
{
    if (::geteuid() != 0)
        QSKIP("giving the folder to another owner and group needs root");
    const group* users = ::getgrnam("users");
    if (!users)
        QSKIP("no group users to give the folder to");
    const QString dir = freshFolder("group");
    const QString file = dir + QStringLiteral("/miretonadata.csv");
    const QByteArray folder = QFile::encodeName(dir);
    // Given back at the end (changing an owner needs no more than the capability kept for it),
    // so that the next run can clear the folder.
    const auto giveBack = qScopeGuard([&] {
        (void)::chown(QFile::encodeName(file).constData(), 0, 0);
        (void)::chown(folder.constData(), 0, 0);
    });
    // Modes first: once another owner has them, only the owner may change them.
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0664), 0);
    QCOMPARE(::chmod(folder.constData(), 02775), 0);
    QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, users->gr_gid), 0);
    QCOMPARE(::chown(folder.constData(), 65534, users->gr_gid), 0);
    meetPermissionsAsATeacher();
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(editor.openFile(file));
    QVERIFY(editor.isReadOnly());
    const QString banner = editor.findChild<QLabel*>(QStringLiteral("banner"))->text();
    QVERIFY2(banner.contains(u"グループ「users」"_s) && banner.contains(u"sudo adduser root users"_s),
             qPrintable(banner));
}

// What a pupil might hand in: a heading of thousands of line ends, a 64 KiB unbroken word.
// The header, the findings and the cell box show what fits, cut, where laying out the whole
// text would cost seconds a paint; the cells keep every character.
void TestEditor::longTextsAreShownCutAndKeptWhole_data()
{
    QTest::addColumn<QByteArray>("heading");
    QTest::addColumn<QString>("kept");
    QTest::newRow("line ends in a heading")
        << '"' + QByteArray(64 * 1024, '\n') + '"' << QString(64 * 1024, QLatin1Char('\n'));
    QTest::newRow("a long word as a heading")
        << QByteArray(64 * 1024, 'a') << QString(64 * 1024, QLatin1Char('a'));
}

void TestEditor::longTextsAreShownCutAndKeptWhole()
{
    QFETCH(QByteArray, heading);
    QFETCH(QString, kept);
    const QString file = freshFile("long");
    QByteArray bytes = readAll(kShipped);
    bytes = heading + bytes.mid(bytes.indexOf(','));
    // Record 2's name, a long word too: the finding that names it quotes it cut.
    const qsizetype name = bytes.indexOf('\n', heading.size()) + 1;
    bytes = bytes.left(name) + QByteArray(64 * 1024, 'b') + bytes.mid(bytes.indexOf(',', name));
    writeBytes(file, bytes);
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(editor.openFile(file));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(editor.cell(1, 1), kept);
    QCOMPARE(editor.cell(2, 1), QString(64 * 1024, QLatin1Char('b')));
    auto* grid = editor.findChild<QTableWidget*>(QStringLiteral("grid"));
    QString header = grid->horizontalHeaderItem(0)->text();
    QVERIFY(header.startsWith(u"項目1 "_s));
    header.remove(0, 4);
    QVERIFY2(header.size() <= 81 && header.endsWith(QChar(0x2026)),
             qPrintable(QString::number(header.size())));
    QVERIFY(kept.startsWith(header.chopped(1)));
    for (const teacher::Finding& f : editor.findings())
        QVERIFY2(f.message.size() < 1000, qPrintable(f.message.left(200)));
    grid->setCurrentCell(0, 0);
    auto* box = editor.findChild<QPlainTextEdit*>(QStringLiteral("cellBox"));
    QCOMPARE(box->toPlainText().size(), 64 * 1024);
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
    // A cell of an ordinary length wraps again.
    grid->setCurrentCell(0, 2);
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

// The editor checks again what the reader kept once its window is up; for a file that ran on
// past the read bound that must still say so, not that the file ended inside a quote.
void TestEditor::fileRunningPastTheReadBoundIsToldSo()
{
    const QString file = freshFile("bound");
    writeBytes(file, '"' + QByteArray(data::kMaxReadBytes + 1024, 'q'));
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(editor.openFile(file));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.recheckNow();
    const auto stop =
        std::find_if(editor.findings().begin(), editor.findings().end(),
                     [](const teacher::Finding& f) { return f.kind == teacher::FindingKind::StoppedEarly; });
    QVERIFY(stop != editor.findings().end());
    QVERIFY2(stop->message.contains(u"大きすぎます"_s), qPrintable(stop->message));
    QCOMPARE(editor.cell(1, 1), QString(data::kMaxFieldBytes, QLatin1Char('q')));
}

namespace {

// Holds each check at its start until the test lets it go on; undone when it goes.
class HeldChecks {
public:
    HeldChecks()
    {
        teacher::Editor::setCheckHook([this](const std::atomic<bool>&) {
            m_begun.release();
            m_goOn.acquire();
        });
    }
    ~HeldChecks()
    {
        teacher::Editor::setCheckHook({});
        m_goOn.release(1000);
    }
    // Whether a check has begun (and waits), the events of the GUI thread handled meanwhile.
    bool begun()
    {
        return QTest::qWaitFor([this] { return m_begun.tryAcquire(); }, 10000);
    }
    void goOn() { m_goOn.release(); }

private:
    QSemaphore m_begun, m_goOn;
};

bool tooLongAt(const std::vector<teacher::Finding>& findings, int record, int field)
{
    return std::any_of(findings.begin(), findings.end(), [&](const teacher::Finding& f) {
        return f.kind == teacher::FindingKind::TooLong && f.record == record && f.field == field;
    });
}

} // namespace

// An edit while a check runs: that check is of contents no longer there, and what it found
// never shows, not even for a moment; the edit's own check follows it.
void TestEditor::findingsOfAnOutdatedCheckNeverShow()
{
    const QString file = freshFile("outdated");
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(openShownAndChecked(editor, file));
    const std::vector<teacher::Finding> before = editor.findings();
    QVERIFY(!tooLongAt(before, 3, 5));

    HeldChecks held;
    editor.setCell(3, 5, QString(3000, u'あ')); // too long for its boxes
    editor.startCheck();
    QVERIFY(held.begun());
    QVERIFY(editor.checkPending());
    editor.setCell(3, 5, u"白い"_s); // while that check runs
    editor.startCheck();
    held.goOn();
    // The next check begins only once the one before is over and its findings were handled.
    QVERIFY(held.begun());
    QVERIFY(!tooLongAt(editor.findings(), 3, 5));
    QVERIFY(editor.findings() == before);
    QVERIFY(editor.checkPending());
    held.goOn();
    QVERIFY(QTest::qWaitFor([&] { return !editor.checkPending(); }, 10000));
    QVERIFY(!tooLongAt(editor.findings(), 3, 5));
    QCOMPARE(editor.cell(3, 5), u"白い"_s);

    // And the other way round: the last edit's findings are those of its own check.
    editor.setCell(3, 5, QString(3000, u'い'));
    editor.startCheck();
    QVERIFY(held.begun());
    held.goOn();
    QVERIFY(QTest::qWaitFor([&] { return !editor.checkPending(); }, 10000));
    QVERIFY(tooLongAt(editor.findings(), 3, 5));
}

// Closing the window and destroying the editor while its check runs: the check is told to
// stop and waited for, so that nothing of it runs on, or reaches a window that is gone.
void TestEditor::closingDuringACheckWaitsForIt()
{
    const QString file = freshFile("closing");
    testsupport::RecordedSeams seams;
    auto* editor = new teacher::Editor;
    QVERIFY(openShownAndChecked(*editor, file));
    QSemaphore begun;
    std::atomic<bool> toldToStop = false, over = false;
    teacher::Editor::setCheckHook([&](const std::atomic<bool>& cancelled) {
        begun.release();
        // Until the editor says it goes; a while at most, so that a fault fails and hangs nothing.
        for (int i = 0; i < 10000 && !cancelled; ++i)
            QThread::msleep(1);
        toldToStop = cancelled.load();
        over = true;
    });
    const auto unhook = qScopeGuard([] { teacher::Editor::setCheckHook({}); });
    editor->setCell(3, 5, QString(3000, u'あ'));
    editor->startCheck();
    QVERIFY(begun.tryAcquire(1, 10000));
    seams.answer = platform::Answer::Yes; // close without saving
    QVERIFY(editor->close());
    QVERIFY(!over);
    delete editor;
    QVERIFY(over);
    QVERIFY(toldToStop);
    // The check's findings had nowhere to go.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// Saving right after an edit writes the cells as they are, whatever a check has got to: a
// character the file cannot hold is refused at once, and a check begun before the save is of
// contents the save has made old, so its findings never show over the saved file's.
void TestEditor::savingRightAfterAnEditUsesTheCells()
{
    const QString file = freshFile("saving");
    testsupport::RecordedSeams seams;
    teacher::Editor editor;
    QVERIFY(openShownAndChecked(editor, file));

    editor.setCell(5, 7, u"🧪"_s); // not in Shift_JIS; its check not begun
    QVERIFY(!editor.save());
    QCOMPARE(seams.boxes.size(), 1);
    QVERIFY(std::any_of(editor.findings().begin(), editor.findings().end(), [](const teacher::Finding& f) {
        return f.kind == teacher::FindingKind::Unwritable && f.record == 5 && f.field == 7;
    }));
    editor.setCell(5, 7, u"とうめい"_s);

    HeldChecks held;
    editor.setCell(3, 5, QString(3000, u'あ'));
    editor.startCheck();
    QVERIFY(held.begun());
    editor.setCell(3, 5, u"白い"_s);
    QVERIFY(editor.save());
    QVERIFY(!editor.isModified());
    const teacher::CheckResult saved = teacher::checkFile(file);
    QCOMPARE(saved.table->cell(3, 5), u"白い"_s);
    QCOMPARE(saved.table->cell(5, 7), u"とうめい"_s);
    QVERIFY(editor.findings() == saved.findings);
    held.goOn();
    QVERIFY(QTest::qWaitFor([&] { return !editor.checkPending(); }, 10000));
    QVERIFY(editor.findings() == saved.findings);

    // Saved before the first check of a file is done: that check is of the file as it was.
    data::DataTable table = *saved.table;
    table.setCell(2, 3, u"stray"_s);
    QByteArray bytes = teacher::writeRecords(table, 8, Encoding::Cp932).bytes;
    bytes.replace("\"stray\"", "stray\"quote"); // a quote in a field not in quotes
    writeBytes(file, bytes);
    teacher::Editor opened;
    QVERIFY(opened.openFile(file));
    const auto strayQuote = [&] {
        return std::any_of(opened.findings().begin(), opened.findings().end(), [](const teacher::Finding& f) {
            return f.kind == teacher::FindingKind::StrayQuote;
        });
    };
    QVERIFY(strayQuote());
    opened.show(); // its first paint begins the check with the boxes measured
    QVERIFY(held.begun());
    QVERIFY(opened.save()); // every field in quotes now
    QVERIFY(!strayQuote());
    held.goOn();
    QVERIFY(QTest::qWaitFor([&] { return !opened.checkPending(); }, 10000));
    QVERIFY(!strayQuote());
    QVERIFY(opened.findings() == teacher::checkFile(file).findings);
}

QTEST_MAIN(TestEditor)
#include "test_editor.moc"
