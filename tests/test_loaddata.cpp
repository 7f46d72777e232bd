/*
 * Runs the record reader and its file-opening wrapper against CSV fixtures, byte strings built in
 * memory, devices that misbehave and files written into a scratch folder. A test typically fills
 * or creates a DataTable, lets the reader write into it, then checks the returned ReadReport, the
 * record count and the cells. Many tests come in pairs: the method ending in _data lists the rows
 * and its partner runs once per row. The data folder is a setting shared by the whole process, so
 * tests that go through loaddata set it first and init() puts it back. Cells and fields are
 * numbered from 1, the expected lists from 0.
 */
#include "data/loaddata.h"
#include "testsupport.h"
#include "trickledevice.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;
using data::DataTable;
using data::Encoding;
using data::ReadReport;
using data::StopReason;

namespace data {
// Readable names in failure messages.
char* toString(StopReason stop)
{
    // Indexed by the enum's integer value with no range check, so the order here has to follow the
    // enum's declaration, and a new stop reason needs its name added in the same place.
    static const char* const names[] = {"EndOfFile", "TooManyRecords", "RecordCutShort", "UnterminatedQuote",
                                        "ReadError", "SizeLimit",      "NotOpened"};
    // Qt Test releases the returned text with delete[], so it must be a fresh copy and not a
    // pointer into the static array. The overload sits in namespace data so that
    // argument-dependent lookup finds it for QCOMPARE.
    return qstrdup(names[int(stop)]);
}
char* toString(Encoding encoding) { return qstrdup(encoding == Encoding::Utf8 ? "Utf8" : "Cp932"); }
} // namespace data

namespace {

using Records = QList<QStringList>;

// Put into cells before a read, so that a cell the reader left alone can be told from one it
// filled with an empty field.
const QString kOld = QStringLiteral("old");
const QChar kBad = QChar::ReplacementCharacter;

// n replacement characters in a row: bad(3) is what three separate undecodable bytes should show
// as.
QString bad(int n = 1) { return QString(n, kBad); }

// Fills all the cells, including those past the last record a test expects, so that a stray write
// anywhere in the table shows up.
std::unique_ptr<DataTable> tableFilledWith(const QString& text)
{
    auto table = std::make_unique<DataTable>();
    for (int r = 1; r <= DataTable::kRecords; ++r)
        for (int f = 1; f <= DataTable::kFields; ++f)
            table->setCell(r, f, text);
    return table;
}

// Every cell of the table against the expected records; cells not listed must hold `rest`.
void compareTable(const DataTable& table, const Records& expected, const QString& rest = {})
{
    // Walks the whole table, not just the expected part. With expected {{"a","b"}} and rest "old",
    // cell (1,2) must be "b", while (1,3) and all of record 2 onwards must be "old".
    for (int r = 1; r <= DataTable::kRecords; ++r) {
        for (int f = 1; f <= DataTable::kFields; ++f) {
            const QStringList row = r <= expected.size() ? expected.at(r - 1) : QStringList();
            const QString want = f <= row.size() ? row.at(f - 1) : rest;
            if (table.cell(r, f) != want) {
                // Printed first because QCOMPARE's own message would not say which record and
                // field differ.
                qWarning("record %d field %d", r, f);
                // On failure this returns from the helper only. The failure is recorded, but the
                // calling test carries on with its next statement.
                QCOMPARE(table.cell(r, f), want);
            }
        }
    }
}

// Reads bytes from memory as if they were a file. Both table and nrec are written by the reader,
// so results from an earlier call may still be in the table if the caller reuses it.
ReadReport readBytes(const QByteArray& bytes, DataTable& table, qint16& nrec)
{
    QBuffer buffer;
    // Has to come before open(): QBuffer does not accept new data while it is open.
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        qFatal("cannot open buffer");
    // Failure above ends the program through qFatal because QVERIFY returns without a value and
    // cannot be used in a function that returns a report.
    return data::readRecords(buffer, table, nrec);
}

// tenFields("a") gives a1 to a10, one full record with a different text in each field, so that
// shifted or swapped fields are noticed.
QStringList tenFields(const QString& prefix)
{
    QStringList fields;
    for (int f = 1; f <= 10; ++f)
        fields << prefix + QString::number(f);
    return fields;
}

// Adds no quoting, so the fields must be free of commas, quotes and line ends.
// line(tenFields("a")) is 32 bytes: 21 of text, 9 commas and CR LF.
QByteArray line(const QStringList& fields) { return fields.join(QLatin1Char(',')).toLatin1() + "\r\n"; }

// Serves its bytes up to a point and then fails, as a disk or network file system might.
class FailingDevice : public QIODevice {
public:
    // failAt is an offset into bytes. The bytes before it are delivered normally and the read that
    // starts there reports the error.
    FailingDevice(QByteArray bytes, qint64 failAt) : m_bytes(std::move(bytes)), m_failAt(failAt) {}

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 at = pos();
        if (at >= m_failAt)
            return -1;
        // The smallest of what was asked for, what lies before the failure point and what is left.
        // With 64 bytes and failAt 4, a first read of any larger size gets 4 bytes, "a1,a", and
        // the next one, at offset 4, gets -1.
        const qint64 n = std::min({max, m_failAt - at, qint64(m_bytes.size()) - at});
        std::memcpy(out, m_bytes.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_failAt;
};

// Counts the bytes the reader pulls out of a file.
class CountingDevice : public QIODevice {
public:
    // Keeps a reference, so the inner device must outlive this one, and the caller has to open
    // both.
    explicit CountingDevice(QIODevice& inner) : m_inner(inner) {}
    [[nodiscard]] qint64 pulled() const { return m_pulled; }
    // Declared sequential, so the wrapper needs no size or seek of its own and its bytes can only
    // be drawn forwards.
    [[nodiscard]] bool isSequential() const override { return true; }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 n = m_inner.read(out, max);
        // End of data (0) and errors (-1) are passed on but not added. What is counted is what
        // leaves the inner device, including any read-ahead by QIODevice's own buffer.
        if (n > 0)
            m_pulled += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& m_inner;
    qint64 m_pulled = 0;
};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot named like another plus _data is not a test itself: it supplies the rows for that other
// one.
class TestLoadData : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row. The empty folder restores
    // the default, so a folder set by one test does not reach the next.
    void init() { data::setDataFolder({}); }

    void fieldRules_data();
    void fieldRules();
    void utf8Detection_data();
    void utf8Detection();
    void readingNeverClearsCells_data();
    void readingNeverClearsCells();
    void deviceErrorStopsReading_data();
    void deviceErrorStopsReading();
    void everyDoubleByteCharacterAsTheCodecHasIt();
    void shortReadsChangeNothing_data();
    void shortReadsChangeNothing();
    void unopenedDeviceIsReadError();
    void longFieldIsCutAndReadingGoesOn_data();
    void longFieldIsCutAndReadingGoesOn();
    void endlessFieldStopsAtTheReadBound_data();
    void endlessFieldStopsAtTheReadBound();
    void fileEndingAtTheReadBoundReadsCleanly();
    void largeFileStopsAtRecord23();
    void openFailure_data();
    void openFailure();
    void fifoSwappedInNeverBlocks();
    void openedFileReportsWhereReadingStopped();
    void dataFilePathFollowsFolder();
    void placesPointAtEachField();
    void shippedFileReadsCleanly();
};

void TestLoadData::fieldRules_data()
{
    // One row per fixture. "records" counts a record as soon as it has begun, and "fields" is how
    // many fields the last of them got: a file that ends after three fields gives 1 and 3.
    QTest::addColumn<QString>("file");
    QTest::addColumn<StopReason>("stop");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("fields");
    QTest::addColumn<Records>("expected");

    const auto utf8 = Encoding::Utf8;
    const auto cp932 = Encoding::Cp932;

    QTest::newRow("twoRecords") << "two_records.csv" << StopReason::EndOfFile << utf8 << 2 << 10
                                << Records{tenFields("a"), tenFields("b")};
    QTest::newRow("noFinalLineEnd") << "no_final_line_end.csv" << StopReason::EndOfFile << utf8 << 2 << 10
                                    << Records{tenFields("a"), tenFields("b")};
    // Inside quotes a comma, a CR LF and outer blanks are part of the text.
    QTest::newRow("quotes") << "quotes.csv" << StopReason::EndOfFile << utf8 << 1 << 10
                            << Records{{"a,b", "line1\r\nline2", "  kept  ", "x", "", "plain", "q", "with",
                                        "z", "last"}};
    QTest::newRow("blanks") << "blanks.csv" << StopReason::EndOfFile << utf8 << 1 << 10
                            << Records{{"a", "b", "c  d", "", "e", "f", "g", "h", "i", "j"}};
    QTest::newRow("bareCrBareLfAndCrLf") << "line_ends.csv" << StopReason::EndOfFile << utf8 << 1 << 10
                                         << Records{{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}};
    // A line end closes a field, not a record: ten fields make a record wherever the lines break.
    // Here 9 + 10 + 10 fields give two full records and a third with 9, so b1 lands in record 1
    // and c1 in record 2.
    QTest::newRow("shortLineShiftsRecords")
        << "short_line.csv" << StopReason::RecordCutShort << utf8 << 3 << 9
        << Records{{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "b1"},
                   {"b2", "b3", "b4", "b5", "b6", "b7", "b8", "b9", "b10", "c1"},
                   {"c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"}};
    // Each blank line (or line of blanks) is one empty field, so trailing ones begin a record
    // that the end of the file then cuts short.
    QTest::newRow("blankLinesAfterLastRecord") << "blank_lines_after.csv" << StopReason::RecordCutShort
                                               << utf8 << 2 << 2 << Records{tenFields("a"), {"", ""}};
    // The blank line takes up the third field, which pushes the later ones along by one.
    QTest::newRow("blankLineInsideRecord")
        << "blank_line_inside.csv" << StopReason::EndOfFile << utf8 << 1 << 10
        << Records{{"a", "b", "", "c", "d", "e", "f", "g", "h", "i"}};
    // A comma after the tenth field only closes that field and begins no new record. In the next
    // row the record is still unfinished, so there the comma announces one more field, which the
    // end of the file leaves empty.
    QTest::newRow("commaAfterLastRecord")
        << "comma_after_record.csv" << StopReason::EndOfFile << utf8 << 1 << 10 << Records{tenFields("a")};
    QTest::newRow("commaThenEndOfFile")
        << "comma_then_end.csv" << StopReason::RecordCutShort << utf8 << 1 << 3 << Records{{"a", "b", ""}};
    QTest::newRow("cutShort") << "cut_short.csv" << StopReason::RecordCutShort << utf8 << 1 << 3
                              << Records{{"a", "b", "c"}};
    // Blanks alone begin a record without completing a field, hence 1 and 0. A file with no bytes,
    // or just a byte-order mark, gives 0 and 0 and counts as a normal end.
    QTest::newRow("blanksOnly") << "blanks_only.csv" << StopReason::RecordCutShort << utf8 << 1 << 0
                                << Records{};
    // Without a closing quote, commas and line ends up to the end of the file belong to the field.
    // The text is still stored and the field still counted.
    QTest::newRow("unterminatedQuoteKeepsItsText")
        << "unterminated_quote.csv" << StopReason::UnterminatedQuote << utf8 << 1 << 3
        << Records{{"a", "b", "cd,e\r\nf"}};
    QTest::newRow("emptyFile") << "empty.csv" << StopReason::EndOfFile << utf8 << 0 << 0 << Records{};
    QTest::newRow("bomOnly") << "bom_only.csv" << StopReason::EndOfFile << utf8 << 0 << 0 << Records{};

    // As many records as the table has room for, so this must end normally and the next row must
    // not.
    Records twentyTwo;
    for (int r = 1; r <= 22; ++r)
        twentyTwo << tenFields(QStringLiteral("r%1f").arg(r));
    QTest::newRow("records22") << "records22.csv" << StopReason::EndOfFile << utf8 << 22 << 10 << twentyTwo;
    // Record 23 is counted but has nowhere to go: records is 23, fields is 0, and the 22 stored
    // records stay complete.
    QTest::newRow("record23StopsReading")
        << "records23.csv" << StopReason::TooManyRecords << utf8 << 23 << 0 << twentyTwo;

    // In CP932 the second byte of some characters is 0x5C, the code of the backslash: 表 is 95 5C
    // and ソ is 83 5C. They stand beside cells with real backslashes and quotes, so the reader has
    // to step over characters and not over single bytes.
    QTest::newRow("cp932BackslashTrailBytes")
        << "cp932_backslash_trail.csv" << StopReason::EndOfFile << cp932 << 1 << 10
        << Records{{u"表"_s, u"ソ"_s, u"能力"_s, u"十\\"_s, u"予定表"_s, u"ｱｲｳ"_s, u"C:\\temp"_s, u"a\\"_s,
                    u"b\""_s, u"～①"_s}};
    // The mark at the start of the file is dropped, but the same character at the start of the
    // last field is ordinary text and is kept.
    QTest::newRow("utf8WithBom") << "utf8_bom.csv" << StopReason::EndOfFile << utf8 << 1 << 10
                                 << Records{{u"食塩水"_s, u"塩化ナトリウム（固体）"_s, u"無色透明"_s,
                                             u"なし"_s, u"中性"_s, u"変化なし"_s, u"緑色"_s,
                                             u"白い固体（食塩）が残る。"_s, u"黄色"_s, u"\uFEFFz"_s}};
    QTest::newRow("utf8WithoutBom") << "utf8_plain.csv" << StopReason::EndOfFile << utf8 << 1 << 10
                                    << Records{{u"アンモニア水"_s, u"アンモニア（気体）"_s, u"無色透明"_s,
                                                u"鼻をさす,におい"_s, u"アルカリ性"_s, u"赤→青色"_s,
                                                u"青色"_s, u"何も残らない。"_s, u"変化なし"_s, u"😀"_s}};
    // A lead byte with no valid second byte becomes one U+FFFD and must not swallow the delimiter
    // after it. If it did, the fields from "d" onwards would shift.
    QTest::newRow("cp932HalfCharacterAtFieldEnd")
        << "cp932_half_char.csv" << StopReason::EndOfFile << cp932 << 1 << 10
        << Records{{u"表"_s + bad(), bad(), bad(), "d", "e", "f", "g", "h", "i", "ab" + bad()}};
    // Undecodable bytes become U+FFFD. The control characters 1A, 1C and 7F and the private-use
    // U+E000 are valid text and come through unchanged.
    QTest::newRow("cp932InvalidBytes")
        << "cp932_invalid_bytes.csv" << StopReason::EndOfFile << cp932 << 1 << 10
        << Records{{bad(), bad(), bad(3), bad(), bad() + " x", u"\x1a\x1c\x7f"_s, u"\uE000"_s,
                    "a" + bad() + "b", bad(), u"表"_s}};
    // A cell holding a quote, as spreadsheet programs save it: the field quoted, the quote twice.
    QTest::newRow("spreadsheetLinuxUtf8")
        << "spreadsheet_libreoffice.csv" << StopReason::EndOfFile << utf8 << 2 << 10
        << Records{
               {u"名前"_s, u"性質"_s, u"メモ"_s, "a,b", "x", "He said \"hi\"", "", u"改行\nの中"_s, "e",
                u"\"水素\""_s},
               {u"石灰水"_s, u"白くにごる"_s, u"「\"白く\"にごる」"_s, "1", "2", "3", "4", "5", "\"", "z"}};
    QTest::newRow("spreadsheetWindowsShiftJis")
        << "spreadsheet_office.csv" << StopReason::EndOfFile << cp932 << 1 << 10
        << Records{{u"食塩水"_s, u"～から"_s, u"二酸化炭素を\"少し\"含む"_s, u"一行目\n二行目"_s, u"－"_s,
                    "A,B", u"ｱｲｳ"_s, u"表"_s, "\"", "j"}};
    // A NUL byte neither ends a field nor counts against UTF-8. Each one is shown as U+FFFD.
    QTest::newRow("nulBytes") << "nul_bytes.csv" << StopReason::EndOfFile << utf8 << 1 << 10
                              << Records{
                                     {"a" + bad() + "b", bad(), "c", "d", "e", "f", "g", "h", "i", bad()}};
}

void TestLoadData::fieldRules()
{
    QFETCH(QString, file);
    QFETCH(StopReason, stop);
    QFETCH(Encoding, encoding);
    QFETCH(int, records);
    QFETCH(int, fields);
    QFETCH(Records, expected);

    QFile in(testsupport::fixture(file));
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(in.fileName()));
    auto table = std::make_unique<DataTable>();
    // Starts at a value no read can produce, so an empty file has to set the count to 0 rather
    // than leave it.
    qint16 nrec = -1;
    const ReadReport report = data::readRecords(in, *table, nrec);

    QCOMPARE(report.stop, stop);
    QCOMPARE(report.encoding, encoding);
    QCOMPARE(report.records, records);
    QCOMPARE(int(nrec), records);
    QCOMPARE(report.fields, fields);
    // Only a normal end promises that the offset equals the file's size, so the other stops are
    // not held to it here.
    if (stop == StopReason::EndOfFile)
        QCOMPARE(report.byteOffset, in.size());
    // In a fresh table an unwritten cell and one written as empty compare equal.
    // readingNeverClearsCells tells the two apart.
    compareTable(*table, expected);
}

void TestLoadData::utf8Detection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("encoding");
    // The field of record 1 whose text is compared. 0 means that only the detected encoding
    // matters.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");

    // Fields 3 to 10, so that with the two before it each long row is one complete record.
    const QByteArray rest = ",c,d,e,f,g,h,i,j\r\n";
    // A long ASCII start, a field of its own and cut at the field cap, does not decide.
    const QByteArray ascii(70000, 'a');
    QTest::newRow("longAsciiStartThenCp932")
        << ascii + ",\x95\x5c\x83\x5c" + rest << Encoding::Cp932 << 2 << u"表ソ"_s;
    QTest::newRow("longAsciiStartThenUtf8")
        << ascii + ",\xE8\xA1\xA8" + rest << Encoding::Utf8 << 2 << u"表"_s;
    // Half-width katakana in pairs that happen to be valid two-byte UTF-8 (ﾃｽﾄｰ is C3 BD C4 B0).
    QTest::newRow("halfWidthKanaValidAsUtf8")
        << QByteArray("\xC3\xBD\xC4\xB0,b") << Encoding::Cp932 << 1 << u"ﾃｽﾄｰ"_s;
    // The first pair alone would pass as UTF-8, but 0x95 cannot start a UTF-8 character, and that
    // settles it.
    QTest::newRow("halfWidthKanaThenKanji")
        << QByteArray("\xC3\xBD,\x95\x5c") << Encoding::Cp932 << 2 << u"表"_s;
    // Japanese in UTF-8 has three-byte characters; four-byte ones do not occur in CP932 text.
    QTest::newRow("kanaInUtf8") << QByteArray("\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88,b") << Encoding::Utf8 << 1
                                << u"テスト"_s;
    QTest::newRow("fullWidthFormsInUtf8") << QByteArray("\xEF\xBC\x91,b") << Encoding::Utf8 << 1 << u"１"_s;
    QTest::newRow("fourByteCharacter") << QByteArray("\xF0\x9F\x98\x80,b") << Encoding::Utf8 << 1 << u"😀"_s;
    // A character the look-ahead's edge cuts is judged whole.
    constexpr int limit = 1024 * 1024;
    // The last character starts at offset 1048575, so one of its three bytes lies inside the first
    // MiB and two beyond it. The commas are empty fields that fill the table long before that, so
    // there is no cell to compare.
    QTest::newRow("characterAcrossLookAheadEdge")
        << QByteArray(limit - 1, ',') + "\xE3\x81\x82" << Encoding::Utf8 << 0 << QString();
    QTest::newRow("onlyAscii") << QByteArray("a,b") << Encoding::Utf8 << 1 << u"a"_s;
    // C3 needs a following byte from 80 to BF and 28 is not one. In CP932, C3 is a half-width
    // katakana and 28 a bracket.
    QTest::newRow("brokenCharacter") << QByteArray("a\xC3\x28,b") << Encoding::Cp932 << 1 << u"a\uFF83("_s;
    // Unlike the look-ahead's edge, the real end of the file cannot be followed by the rest of the
    // character, so the text is not valid UTF-8.
    QTest::newRow("fileEndsInsideCharacter") << QByteArray("a,b,\xE3\x81") << Encoding::Cp932 << 1 << "a";
    // These three have the shape of UTF-8 but break its rules: C0 AF is a two-byte form of "/", ED
    // A0 80 would be U+D800 and F4 90 80 80 would be U+110000, just past the last code point.
    QTest::newRow("overlong") << QByteArray("\xC0\xAF,b") << Encoding::Cp932 << 1 << u"\uFF80\uFF6F"_s;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80,b") << Encoding::Cp932 << 0 << QString();
    QTest::newRow("beyondUnicode") << QByteArray("\xF4\x90\x80\x80,b") << Encoding::Cp932 << 0 << QString();
    // With a byte-order mark the content is not judged at all. 95 is then invalid and shows as
    // U+FFFD, and 5C is a plain backslash.
    QTest::newRow("bomBeatsCp932Content")
        << QByteArray("\xEF\xBB\xBF\x95\x5c,b") << Encoding::Utf8 << 1 << bad() + "\\";
}

void TestLoadData::utf8Detection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Encoding, encoding);
    QFETCH(int, field);
    QFETCH(QString, text);

    auto table = std::make_unique<DataTable>();
    qint16 nrec = 0;
    const ReadReport report = readBytes(bytes, *table, nrec);
    QCOMPARE(report.encoding, encoding);
    if (field > 0)
        QCOMPARE(table->cell(1, field), text);
}

void TestLoadData::readingNeverClearsCells_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Records>("expected");

    // The record broke off after three fields. Fields 4 to 10 and the later records must keep
    // their earlier text and not turn empty.
    QTest::newRow("cutShortRecord") << "cut_short.csv"
                                    << Records{{"a", "b", "c", kOld, kOld, kOld, kOld, kOld, kOld, kOld}};
    QTest::newRow("fewerRecords") << "two_records.csv" << Records{tenFields("a"), tenFields("b")};
    QTest::newRow("emptyFile") << "empty.csv" << Records{};
    QTest::newRow("unterminatedQuote")
        << "unterminated_quote.csv"
        << Records{{"a", "b", "cd,e\r\nf", kOld, kOld, kOld, kOld, kOld, kOld, kOld}};
}

void TestLoadData::readingNeverClearsCells()
{
    QFETCH(QString, file);
    QFETCH(Records, expected);

    // The same table read twice, as a window does at each question: first a full file, then this one.
    auto table = tableFilledWith(kOld);
    // The table is prefilled through setCell, so just one actual read happens here. Any "old" left
    // afterwards is a cell the reader did not touch.
    QFile in(testsupport::fixture(file));
    QVERIFY(in.open(QIODevice::ReadOnly));
    qint16 nrec = 0;
    data::readRecords(in, *table, nrec);
    compareTable(*table, expected, kOld);
}

void TestLoadData::deviceErrorStopsReading_data()
{
    // Offsets into two 32-byte records, so 32 is exactly the gap between them.
    QTest::addColumn<qint64>("failAt");
    QTest::addColumn<int>("records");
    QTest::addColumn<Records>("expected");

    const QByteArray bytes = line(tenFields("a")) + line(tenFields("b"));
    const qint64 firstRecord = line(tenFields("a")).size();
    // Failing before the first byte leaves the count at 0, since no record has begun.
    QTest::newRow("atOnce") << qint64(0) << 0 << Records{};
    // The field in progress when the device fails is left as it was.
    QTest::newRow("insideField") << qint64(4) << 1
                                 << Records{{"a1", kOld, kOld, kOld, kOld, kOld, kOld, kOld, kOld, kOld}};
    // The error comes before any byte of the second record, so that record is not counted.
    QTest::newRow("betweenRecords") << firstRecord << 1 << Records{tenFields("a")};
    // Offset 39 comes after "b1,b2,b". The lone "b" belongs to an unfinished field and is dropped,
    // so b3 keeps its old text while the record itself counts.
    QTest::newRow("insideSecondRecord")
        << firstRecord + 7 << 2
        << Records{tenFields("a"), {"b1", "b2", kOld, kOld, kOld, kOld, kOld, kOld, kOld, kOld}};
}

void TestLoadData::deviceErrorStopsReading()
{
    QFETCH(qint64, failAt);
    QFETCH(int, records);
    QFETCH(Records, expected);

    FailingDevice device(line(tenFields("a")) + line(tenFields("b")), failAt);
    QVERIFY(device.open(QIODevice::ReadOnly));
    auto table = tableFilledWith(kOld);
    qint16 nrec = 0;
    const ReadReport report = data::readRecords(device, *table, nrec);
    // An error must not pass for the end of the file, or a half-read table would be reported as a
    // complete one.
    QCOMPARE(report.stop, StopReason::ReadError);
    QCOMPARE(report.records, records);
    compareTable(*table, expected, kOld);
}

void TestLoadData::everyDoubleByteCharacterAsTheCodecHasIt()
{
    // Every lead byte with every trail byte in one field, against Qt's CP932 codec asked one
    // character at a time (where it marks an illegal pair with a control character, we show U+FFFD).
    QStringDecoder codec("CP932", QStringConverter::Flag::Stateless);
    // CP932 is asked for by name and is there only if this Qt build provides it. Otherwise the
    // test fails here instead of comparing against nothing.
    QVERIFY(codec.isValid());
    QByteArray bytes;
    QString expected;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // Bytes from A0 to DF are not lead bytes. A1 to DF are the single-byte half-width
        // katakana.
        if (lead >= 0xA0 && lead <= 0xDF)
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            // 7F is never the second byte of a CP932 character.
            if (trail == 0x7F)
                continue;
            const char pair[2] = {char(lead), char(trail)};
            bytes.append(pair, 2);
            const QString one = codec.decode(QByteArrayView(pair, 2));
            // One UTF-16 unit per pair keeps bytes and expected text in step, and makes front()
            // valid below.
            QCOMPARE(one.size(), 1);
            expected += one.front().unicode() < 0x20 ? kBad : one.front();
        }
    }
    // Lead bytes 81 to 9F and E0 to FC are 31 + 29 = 60. Trail bytes 40 to FC without 7F are 188.
    // That makes 11280 characters.
    QCOMPARE(expected.size(), 60 * 188);
    auto table = std::make_unique<DataTable>();
    qint16 nrec = 0;
    // The trail bytes begin at 40, above the comma, the quote, the blank and the line ends, so the
    // long field needs no quoting. The nine short fields complete the record.
    const ReadReport report = readBytes(bytes + ",b,c,d,e,f,g,h,i,j", *table, nrec);
    QCOMPARE(report.encoding, Encoding::Cp932);
    QCOMPARE(report.stop, StopReason::EndOfFile);
    QVERIFY(table->cell(1, 1) == expected);
    QCOMPARE(table->cell(1, 2), u"b"_s);
}

void TestLoadData::shortReadsChangeNothing_data()
{
    // The most bytes one read may return. With a step of one, double-byte characters, CR LF pairs
    // and the byte-order mark are all split between reads.
    QTest::addColumn<qint64>("step");
    QTest::newRow("oneByte") << qint64(1);
    QTest::newRow("twoBytes") << qint64(2);
    QTest::newRow("fiveBytes") << qint64(5);
}

void TestLoadData::shortReadsChangeNothing()
{
    QFETCH(qint64, step);

    // Every fixture, read whole and read a few bytes at a time: same report, same cells.
    const QStringList files =
        QDir(testsupport::fixture({})).entryList({QStringLiteral("*.csv")}, QDir::Files);
    // An empty or wrong folder would make the loop below pass without checking anything.
    QVERIFY(files.size() > 20);
    for (const QString& file : files) {
        QFile whole(testsupport::fixture(file));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        // readAll() left the position at the end. Without going back, the reference read would see
        // an empty file.
        QVERIFY(whole.seek(0));
        auto expected = std::make_unique<DataTable>();
        qint16 nrec = 0;
        const ReadReport wanted = data::readRecords(whole, *expected, nrec);

        testsupport::TrickleDevice trickle(bytes, step);
        // Unbuffered keeps QIODevice's own read-ahead from standing between the reader and the
        // small steps.
        QVERIFY(trickle.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        auto table = std::make_unique<DataTable>();
        const ReadReport got = data::readRecords(trickle, *table, nrec);
        // The file name is the failure message, since one loop covers all the fixtures.
        QVERIFY2(got.stop == wanted.stop && got.encoding == wanted.encoding &&
                     got.records == wanted.records && got.fields == wanted.fields &&
                     got.byteOffset == wanted.byteOffset,
                 qPrintable(file));
        for (int r = 1; r <= DataTable::kRecords; ++r)
            for (int f = 1; f <= data::kFieldsPerRecord; ++f)
                QVERIFY2(table->cell(r, f) == expected->cell(r, f), qPrintable(file));
    }
}

void TestLoadData::unopenedDeviceIsReadError()
{
    QBuffer closed;
    // The data is there but open() is deliberately not called, so the stop must come from the
    // device's state and not from a lack of bytes.
    closed.setData(line(tenFields("a")));
    auto table = tableFilledWith(kOld);
    qint16 nrec = 5;
    const ReadReport report = data::readRecords(closed, *table, nrec);
    QCOMPARE(report.stop, StopReason::ReadError);
    // A read error resets the count to 0 even though no record was touched. loaddata on a file it
    // cannot open leaves the count alone, as openFailure checks.
    QCOMPARE(int(nrec), 0);
    compareTable(*table, {}, kOld);
}

void TestLoadData::longFieldIsCutAndReadingGoesOn_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("whole");
    QTest::addColumn<Encoding>("encoding");

    constexpr int mib = 1024 * 1024;
    // Fields 3 to 10 follow the oversized second field and show whether the reader found its real
    // end.
    const QByteArray tail = ",c,d,e,f,g,h,i,j\r\n";
    QTest::newRow("unquotedAscii") << "a," + QByteArray(mib, 'x') + tail << QString(mib, QLatin1Char('x'))
                                   << Encoding::Utf8;

    // Half a million 表 (0x95 0x5C) with commas and line ends, quoted: every read chunk ends
    // somewhere inside it, and so may the cap.
    QByteArray cp932;
    QString text;
    // Every thousandth turn adds a three-byte separator in place of a two-byte character, so the
    // characters change between even and odd offsets along the field. text grows in step with the
    // bytes.
    for (int i = 0; cp932.size() < mib; ++i) {
        cp932 += i % 1000 == 999 ? QByteArray(",\r\n") : QByteArray("\x95\x5c");
        text += i % 1000 == 999 ? u",\r\n"_s : u"表"_s;
    }
    QTest::newRow("quotedCp932") << "a,\"" + cp932 + "\"" + tail << text << Encoding::Cp932;
    // The extra byte moves each character by one, so an offset that fell between two characters in
    // the row above can now fall inside one. At a cap of 65536 bytes the row above keeps all
    // 65536, this one 65535.
    QTest::newRow("quotedCp932OddStart") << "a,\"x" + cp932 + "\"" + tail << "x" + text << Encoding::Cp932;

    // 65536 is no multiple of three: the cap cuts a character, which is dropped whole.
    QString utf8Text;
    // Three bytes per character: 65536 = 3 × 21845 + 1, so 21845 characters or 65535 bytes are
    // kept.
    for (int i = 0; i < mib / 3; ++i)
        utf8Text += u"あ"_s;
    QTest::newRow("utf8") << "a," + utf8Text.toUtf8() + tail << utf8Text << Encoding::Utf8;
}

void TestLoadData::longFieldIsCutAndReadingGoesOn()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, whole);
    QFETCH(Encoding, encoding);

    auto table = std::make_unique<DataTable>();
    qint16 nrec = 0;
    const ReadReport report = readBytes(bytes, *table, nrec);
    QCOMPARE(report.stop, StopReason::EndOfFile);
    QCOMPARE(report.encoding, encoding);
    // The offset counts the bytes that were thrown away too, so it still reaches the end of the
    // input.
    QCOMPARE(report.byteOffset, qint64(bytes.size()));
    QCOMPARE(report.cutFields, 1);
    QCOMPARE(table->cell(1, 1), u"a"_s);
    // The field keeps its start, up to the cap and in whole characters.
    const QString& cut = table->cell(1, 2);
    QVERIFY(whole.startsWith(cut));
    // The cap is in bytes of the file's encoding, so the kept text is encoded again before it is
    // measured.
    const QByteArray cutBytes =
        encoding == Encoding::Utf8 ? cut.toUtf8() : QByteArray(QStringEncoder("CP932")(cut));
    // Dropping a split character costs at most two bytes, so the kept length lies between the cap
    // minus 2 and the cap.
    QVERIFY2(cutBytes.size() <= data::kMaxFieldBytes && cutBytes.size() > data::kMaxFieldBytes - 3,
             qPrintable(QString::number(cutBytes.size())));
    // A U+FFFD here would mean that half a character had been kept at the cut.
    QVERIFY(!cut.contains(QChar::ReplacementCharacter));
    // The fields after it are read by the field rules as ever.
    QCOMPARE(table->cell(1, 3), u"c"_s);
    QCOMPARE(table->cell(1, 10), u"j"_s);
}

void TestLoadData::endlessFieldStopsAtTheReadBound_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("filler");
    QTest::addColumn<qint64>("size");
    // What the field in progress must hold when the bound is reached: the filler up to the field
    // cap.
    QTest::addColumn<QString>("kept");

    constexpr qint64 gib = 1024 * 1024 * 1024;
    // Each zero byte is shown as one U+FFFD, so the kept text has as many characters as the cap
    // has bytes.
    const QString zeros = bad(int(data::kMaxFieldBytes));
    // A sparse file reads as zeros: one unquoted field that never ends.
    QTest::newRow("sparse2GB") << QByteArray() << QByteArray(1, '\0') << 2 * gib << zeros;
    QTest::newRow("quoteThenLetters") << QByteArray("a,\"") << QByteArray("q") << 2 * gib
                                      << QString(data::kMaxFieldBytes, QLatin1Char('q'));
    // Line ends inside the quote do not end the field.
    QTest::newRow("quoteThenLineEnds") << QByteArray("\"") << QByteArray("\n") << gib / 4
                                       << QString(data::kMaxFieldBytes, QLatin1Char('\n'));
    // Blanks before a field are skipped and not stored, yet they still use up the read bound. The
    // cell ends up empty.
    QTest::newRow("blanksBeforeAField") << QByteArray("a,") << QByteArray(" ") << gib / 2 << QString();
}

void TestLoadData::endlessFieldStopsAtTheReadBound()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, filler);
    QFETCH(qint64, size);
    QFETCH(QString, kept);

    // The device makes up its content from head and filler, so files of up to 2 GiB need neither
    // disk nor memory.
    testsupport::EndlessDevice file(head, filler, size);
    // Unbuffered, so that what it hands out is what the reader asked for.
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    auto table = std::make_unique<DataTable>();
    qint16 nrec = 0;
    const ReadReport report = data::readRecords(file, *table, nrec);
    QCOMPARE(report.stop, StopReason::SizeLimit);
    // The bound and one byte that tells more follows: the rest of the file is never touched.
    QCOMPARE(file.handedOut(), data::kMaxReadBytes + 1);
    QVERIFY(report.byteOffset <= data::kMaxReadBytes);
    QCOMPARE(int(nrec), 1);
    // Each comma in the head closes one field: "a,\"" leaves the reader in field 2, an empty head
    // in field 1.
    const int field = head.count(',') + 1;
    QCOMPARE(report.fields, field);
    QCOMPARE(table->cell(1, field), kept);
}

void TestLoadData::fileEndingAtTheReadBoundReadsCleanly()
{
    // 22 records of ten quoted fields at the cap, CR LF after each record: as much as a file
    // can keep, and it reads to its end.
    const QByteArray field = '"' + QByteArray(data::kMaxFieldBytes, 'x') + '"';
    QByteArray record;
    for (int f = 1; f <= 10; ++f)
        record += field + (f < 10 ? "," : "\r\n");
    // With a cap of 65536, a field is 65538 bytes, a record 10 × 65538 + 9 commas + 2 = 655391,
    // and 22 records come to 14418602.
    const QByteArray records = record.repeated(DataTable::kRecords);
    // Guards the relation between the two constants: the read bound has to leave room for a full
    // table of longest fields plus the three-byte mark.
    QVERIFY(records.size() + 3 <= data::kMaxReadBytes);
    auto table = std::make_unique<DataTable>();
    qint16 nrec = 0;
    ReadReport report = readBytes("\xEF\xBB\xBF" + records, *table, nrec);
    QCOMPARE(report.stop, StopReason::EndOfFile);
    QCOMPARE(int(nrec), 22);
    QCOMPARE(report.cutFields, 0);
    // Blanks in front of the first field up to the bound still read cleanly; one more is past it.
    QByteArray padding(data::kMaxReadBytes - 3 - records.size(), ' ');
    report = readBytes("\xEF\xBB\xBF" + padding + records, *table, nrec);
    QCOMPARE(report.stop, StopReason::EndOfFile);
    QCOMPARE(report.byteOffset, data::kMaxReadBytes);
    padding += ' ';
    report = readBytes("\xEF\xBB\xBF" + padding + records, *table, nrec);
    QCOMPARE(report.stop, StopReason::SizeLimit);
    // The byte past the bound is only the LF that ends the last line, so all 22 records are there
    // even though the stop is SizeLimit.
    QCOMPARE(int(nrec), 22);
}

void TestLoadData::largeFileStopsAtRecord23()
{
    const QString folder = testsupport::scratch() + QStringLiteral("/large");
    QVERIFY(QDir().mkpath(folder));
    QFile out(folder + QStringLiteral("/miretonadata.csv"));
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray head;
    for (int r = 1; r <= 23; ++r)
        head += line(tenFields(QStringLiteral("r%1f").arg(r)));
    // The total less the last line is where record 23 begins, which is where reading has to stop.
    const qint64 firstTwentyTwo = head.size() - line(tenFields(QStringLiteral("r23f"))).size();
    QVERIFY(out.write(head) == head.size());
    // Lines of 1024 bytes, added until the file is at least 50 MiB. None of it should be needed
    // for the result.
    const QByteArray filler = QByteArray(1023, 'z') + '\n';
    const qint64 target = 50LL * 1024 * 1024;
    while (out.size() < target)
        QVERIFY(out.write(filler) == filler.size());
    // Closing writes out what QFile still has buffered before the reader opens the file by name.
    out.close();

    data::setDataFolder(folder);
    auto table = std::make_unique<DataTable>();
    qint16 nrec = 0;
    const ReadReport report = data::loaddata(*table, nrec);
    QCOMPARE(report.stop, StopReason::TooManyRecords);
    QCOMPARE(int(nrec), 23);
    QCOMPARE(table->cell(22, 10), u"r22f10"_s);
    // Stopped at the first byte of record 23, with none of its fields read.
    QCOMPARE(report.fields, 0);
    QCOMPARE(report.byteOffset, firstTwentyTwo);

    // And what it pulls from the file is the encoding's look-ahead and a chunk, not the file.
    QFile in(out.fileName());
    QVERIFY(in.open(QIODevice::ReadOnly));
    CountingDevice counting(in);
    // The wrapper has its own open state, apart from that of the file beneath it.
    QVERIFY(counting.open(QIODevice::ReadOnly));
    const ReadReport again = data::readRecords(counting, *table, nrec);
    QCOMPARE(again.stop, StopReason::TooManyRecords);
    // Less than 1114112 bytes out of more than 50 MiB. Reading on after record 23, or loading the
    // file whole, would go over.
    QVERIFY2(counting.pulled() < 1024 * 1024 + 64 * 1024, qPrintable(QString::number(counting.pulled())));
}

void TestLoadData::openFailure_data()
{
    QTest::addColumn<QString>("kind");
    // A device node would read as an empty file, or without end: only a regular file counts.
    for (const char* kind : {"missing", "folder", "deviceNode", "fifo", "noPermission"})
        QTest::addRow("%s", kind) << QString::fromLatin1(kind);
}

void TestLoadData::openFailure()
{
    QFETCH(QString, kind);

    // Root ignores permission bits, so the file would open and the row would fail for no fault of
    // the reader.
    if (kind == u"noPermission" && ::geteuid() == 0)
        QSKIP("running as root, which can read a file without read permission");

    const QString folder = testsupport::scratch() + QStringLiteral("/open-") + QTest::currentDataTag();
    // Leftovers from an earlier run would make mkfifo or the link fail because the name is already
    // taken.
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/miretonadata.csv");
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == u"deviceNode") {
        // A symbolic link, so the reader has to judge what the name leads to and not the link
        // itself.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    } else if (kind == u"fifo") {
        // Nobody writes to it: opening it to read would wait for ever.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"noPermission") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(line(tenFields("a")));
        f.close();
        // Write permission for the owner and nothing else, so opening the file to read is refused.
        QVERIFY(f.setPermissions(QFileDevice::WriteOwner));
    }

    data::setDataFolder(folder);
    auto table = tableFilledWith(kOld);
    qint16 nrec = 7;
    const ReadReport report = data::loaddata(*table, nrec);

    QCOMPARE(report.stop, StopReason::NotOpened);
    // The caller's earlier count and cells must both survive when nothing could be opened.
    QCOMPARE(int(nrec), 7);
    compareTable(*table, {}, kOld);
}

void TestLoadData::fifoSwappedInNeverBlocks()
{
    // The name flips between a data file and a FIFO while the reader runs, so that some reads
    // find a file when they look and a FIFO when they open, if they look first.
    const QString folder = testsupport::scratch() + QStringLiteral("/fifo-race");
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    // The C calls below take byte paths, so the names are encoded once, the way QFile would do it.
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/miretonadata.csv"));
    const QByteArray file = QFile::encodeName(folder + QStringLiteral("/file"));
    const QByteArray fifo = QFile::encodeName(folder + QStringLiteral("/fifo"));
    {
        QFile f(QString::fromLocal8Bit(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(line(tenFields("a")));
    }
    // Made under a name of its own and brought under the data file's name by renaming.
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // A hard link: the data file's name and "file" now lead to the same file, so either name can
    // be replaced without losing it.
    QCOMPARE(::link(file.constData(), name.constData()), 0);

    std::atomic<bool> done = false;
    std::thread swapper([&] {
        // Each turn puts the other one under the name and gives it back its own name as well.
        for (bool toFifo = true; !done; toFifo = !toFifo) {
            const QByteArray& next = toFifo ? fifo : file;
            // rename() replaces the name in one step, so the reader does not find it missing in
            // between. The renamed entry loses its own name, and link() gives it back for a later
            // turn.
            if (std::rename(next.constData(), name.constData()) == 0)
                (void)::link(name.constData(), next.constData());
        }
    });
    // Written by the reader thread and read by this one while it waits, hence atomic, as are the
    // flags that stop the threads.
    std::atomic<int> reads = 0;
    std::atomic<int> seenFile = 0;
    std::atomic<int> unexpected = 0;
    std::atomic<bool> giveUp = false;
    std::thread reader([&] {
        // The folder setting is shared by the process. While the threads run, this one alone uses
        // it.
        data::setDataFolder(folder);
        auto table = std::make_unique<DataTable>();
        for (int i = 0; i < 5000 && !giveUp; ++i) {
            qint16 nrec = 0;
            const ReadReport report = data::loaddata(*table, nrec);
            seenFile += report.stop == StopReason::EndOfFile;
            // Either outcome of the race is fine: the file read to its end, or the FIFO refused.
            // Anything else, such as a read error or a record cut short, is counted as a failure.
            unexpected += report.stop != StopReason::EndOfFile && report.stop != StopReason::NotOpened;
            ++reads;
        }
    });
    // A blocked reader is set free by a writer, so that the test fails rather than hangs.
    const auto start = std::chrono::steady_clock::now();
    // Polls until the reads are done or 20 seconds have passed, so a blocked open cannot hold up
    // this thread.
    while (reads < 5000 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int finished = reads;
    // Set before the reader is released, so that it leaves its loop instead of running into the
    // FIFO again.
    giveUp = true;
    done = true;
    // The swapper ends first, because between its rename and its link the FIFO's own name is
    // missing for a moment, and that name is needed below.
    swapper.join();
    // Opening the FIFO to write with O_NONBLOCK fails at once if nobody is waiting on it, so the
    // rescue itself cannot block.
    if (finished < 5000) {
        // A writer that comes and goes ends the wait of an open, and the read then sees the end.
        ::close(::open(fifo.constData(), O_WRONLY | O_NONBLOCK));
        // QFAIL returns from the test, and destroying a thread that has not been joined would end
        // the program.
        reader.join();
        QFAIL(qPrintable(QStringLiteral("the reader blocked after %1 reads").arg(finished)));
    }
    reader.join();
    QCOMPARE(int(unexpected), 0);
    // If all the reads had met the FIFO, the check above would pass without the file ever having
    // been read.
    QVERIFY2(seenFile > 0, "the data file was read at least once");
}

void TestLoadData::openedFileReportsWhereReadingStopped()
{
    const QString folder = testsupport::scratch() + QStringLiteral("/opened");
    QVERIFY(QDir().mkpath(folder));
    // QFile::copy does not overwrite, so a file left from an earlier run would make it fail.
    QFile::remove(folder + QStringLiteral("/miretonadata.csv"));
    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("two_records.csv")),
                        folder + QStringLiteral("/miretonadata.csv")));
    data::setDataFolder(folder);
    auto table = std::make_unique<DataTable>();
    qint16 nrec = 0;
    const ReadReport report = data::loaddata(*table, nrec);
    QCOMPARE(report.stop, StopReason::EndOfFile);
    QCOMPARE(int(nrec), 2);
    compareTable(*table, {tenFields("a"), tenFields("b")});
}

void TestLoadData::dataFilePathFollowsFolder()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    // init() has just set an empty folder, which stands for the folder of the running program.
    QCOMPARE(data::dataFolder(), programFolder);
    QCOMPARE(data::dataFilePath(), programFolder + QStringLiteral("/miretonadata.csv"));
    data::setDataFolder(QStringLiteral("/some/where"));
    QCOMPARE(data::dataFilePath(), QStringLiteral("/some/where/miretonadata.csv"));
    data::setDataFolder({});
    QCOMPARE(data::dataFolder(), programFolder);
}

// The places a tool shows a teacher: each field's first byte past the blanks, its end past the
// delimiter, quoting, and whether it closed its line; a byte-order mark counts as bytes.
void TestLoadData::placesPointAtEachField()
{
    // The literal is split because "a" is a hex digit and would otherwise be taken into the \xBF
    // escape.
    const QByteArray bytes = "\xEF\xBB\xBF"
                             "a, \"b,c\"\r\nd\n,e";
    DataTable table;
    qint16 nrec = 0;
    QBuffer buffer;
    buffer.setData(bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    std::vector<data::FieldPlace> places;
    // The optional last argument collects one entry per field, in reading order, beside the normal
    // result.
    data::readRecords(buffer, table, nrec, &places);
    struct Want {
        int field;
        qint64 begin, end;
        bool quoted, endsLine;
    };
    // Offsets: the mark takes 0 to 2, a is 3, its comma 4, the blank 5, the quoted field 6 to 10,
    // CR LF 11 and 12, d 13, LF 14, the comma 15 and e 16. Field 4 is the empty one before that
    // comma, so it begins on its own delimiter. Field 5 has no line end, but the end of the file
    // counts as closing its line.
    const Want want[] = {{1, 3, 5, false, false},
                         {2, 6, 13, true, true},
                         {3, 13, 15, false, true},
                         {4, 15, 16, false, false},
                         {5, 16, 17, false, true}};
    // Must hold before the loop, which uses the same index for both lists.
    QCOMPARE(places.size(), std::size(want));
    for (std::size_t i = 0; i < places.size(); ++i) {
        QCOMPARE(places[i].record, 1);
        QCOMPARE(places[i].field, want[i].field);
        QCOMPARE(places[i].begin, want[i].begin);
        QCOMPARE(places[i].end, want[i].end);
        QCOMPARE(places[i].quoted, want[i].quoted);
        QCOMPARE(places[i].endsLine, want[i].endsLine);
    }
    QCOMPARE(data::decodeText("\x83\x5C\x95\x5C", Encoding::Cp932), u"ソ表"_s);
}

void TestLoadData::shippedFileReadsCleanly()
{
    const QString shipped = QStringLiteral(MIRETONA_ASSETS "/miretonadata.csv");
    QFile raw(shipped);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // CR LF line ends throughout, and the last line ended too.
    QVERIFY(bytes.endsWith("\r\n"));
    // If LF, CR and CR LF occur equally often, no LF and no CR stands alone.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));

    const QString folder = testsupport::scratch() + QStringLiteral("/shipped");
    QVERIFY(QDir().mkpath(folder));
    QFile::remove(folder + QStringLiteral("/miretonadata.csv"));
    QVERIFY(QFile::copy(shipped, folder + QStringLiteral("/miretonadata.csv")));
    data::setDataFolder(folder);

    auto table = std::make_unique<DataTable>();
    qint16 nrec = 0;
    const ReadReport report = data::loaddata(*table, nrec);
    // Ten fields in record 8 and a normal end together mean that no field was lost or added along
    // the way.
    QCOMPARE(report.stop, StopReason::EndOfFile);
    QCOMPARE(report.encoding, Encoding::Cp932);
    QCOMPARE(int(nrec), 8);
    QCOMPARE(report.fields, 10);

    const QStringList names{u"食塩水"_s, u"砂糖水"_s,       u"炭酸水"_s, u"硫酸銅水溶液"_s,
                            u"塩酸"_s,   u"アンモニア水"_s, u"石灰水"_s};
    // Record 1 holds the column headings, so the first name is in record 2 and the seventh in
    // record 8.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(table->cell(i + 2, 1), names.at(i));
    for (int r = 1; r <= 8; ++r) {
        for (int f = 1; f <= 10; ++f) {
            const QString& text = table->cell(r, f);
            QVERIFY2(!text.isEmpty(), qPrintable(QStringLiteral("record %1 field %2 empty").arg(r).arg(f)));
            // A replacement character would mean bytes that do not decode in the detected
            // encoding.
            QVERIFY2(!text.contains(kBad), qPrintable(text));
            // Blanks after a field's text, or blanks kept by quotes, would show here.
            QCOMPARE(text.trimmed(), text);
        }
    }
    QCOMPARE(table->cell(1, 5), u"性質"_s);
}

// Supplies main() with a QCoreApplication and no GUI, which applicationDirPath() relies on. The
// generated .moc is included after it because the Q_OBJECT class is defined in this source and not
// in a header.
QTEST_GUILESS_MAIN(TestLoadData)
#include "test_loaddata.moc"
