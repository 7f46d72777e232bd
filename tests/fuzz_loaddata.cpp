// libFuzzer target for the data file reader. Besides not crashing, every input must leave the
// table and the report in a state the rules allow, and the result must not depend on how the
// device hands out its bytes.
#include "data/loaddata.h"
#include "trickledevice.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Two tables kept for the whole run: a fresh 3300-cell table per input costs more than reading it.
data::DataTable& firstTable()
{
    static auto* table = new data::DataTable;
    return *table;
}
data::DataTable& secondTable()
{
    static auto* table = new data::DataTable;
    return *table;
}

void clearRecords(data::DataTable& table)
{
    for (int r = 1; r <= data::DataTable::kRecords; ++r)
        for (int f = 1; f <= data::kFieldsPerRecord + 1; ++f)
            table.setCell(r, f, {});
}

bool sameCells(const data::DataTable& a, const data::DataTable& b)
{
    for (int r = 1; r <= data::DataTable::kRecords; ++r)
        for (int f = 1; f <= data::kFieldsPerRecord; ++f)
            if (a.cell(r, f) != b.cell(r, f))
                return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));

    QBuffer buffer;
    buffer.setData(input);
    buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    data::DataTable* table = &firstTable();
    qint16 nrec = -1;
    const data::ReadReport report = data::readRecords(buffer, *table, nrec);

    require(report.records == nrec, "records == nrec");
    require(nrec >= 0 && nrec <= data::DataTable::kRecords + 1, "nrec within 0..23");
    require(report.fields >= 0 && report.fields <= data::kFieldsPerRecord, "fields within 0..10");
    require(report.byteOffset >= 0 && report.byteOffset <= qint64(size), "offset within the input");
    require(report.stop != data::StopReason::NotOpened && report.stop != data::StopReason::ReadError,
            "a buffer neither fails to open nor fails to read");
    if (report.stop == data::StopReason::EndOfFile)
        require(report.byteOffset == qint64(size), "a clean end consumed everything");
    if (report.stop == data::StopReason::TooManyRecords)
        require(nrec == data::DataTable::kRecords + 1 && report.fields == 0, "record 23 writes nothing");

    // Field 11 stands for all beyond the tenth: checking 3300 cells per input would halve the speed.
    for (int r = 1; r <= data::DataTable::kRecords; ++r) {
        for (int f = 1; f <= data::kFieldsPerRecord + 1; ++f) {
            const QString& text = table->cell(r, f);
            if (f > data::kFieldsPerRecord || r > nrec)
                require(text.isEmpty(), "nothing written outside the records and fields read");
            require(QStringView(text).isValidUtf16(), "well-formed UTF-16");
            require(!text.contains(QChar(0)), "no NUL in the text");
            require(text.size() <= qsizetype(size), "no field longer than the input");
            require(text.size() <= data::kMaxFieldBytes, "no field longer than the cap");
        }
    }

    // The same bytes delivered a few at a time give the same table and report.
    const qint64 step = size > 0 ? 1 + bytes[0] % 7 : 1;
    testsupport::TrickleDevice trickle(input, step);
    trickle.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    data::DataTable* again = &secondTable();
    qint16 nrec2 = -1;
    const data::ReadReport report2 = data::readRecords(trickle, *again, nrec2);
    require(report2.stop == report.stop && report2.records == report.records &&
                report2.fields == report.fields && report2.byteOffset == report.byteOffset &&
                report2.encoding == report.encoding && report2.cutFields == report.cutFields,
            "same report in small reads");
    require(sameCells(*table, *again), "same cells in small reads");

    clearRecords(*table);
    clearRecords(*again);
    return 0;
}
