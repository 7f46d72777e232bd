// libFuzzer target for the teachers' check, box measuring included. Besides not crashing, every
// finding must point into the file, what the check keeps must stay within the reader's bound,
// and measuring a text must cost no more than what a box can show, however long the text.
//
// Long words and endless fields are what the check must survive, and a short input cannot hold
// them: a byte 0x01 stands for the byte before it, repeated 512 times the input's first byte
// (up to 120 KiB, past the field cap), or, when that byte is 0xF0 or more, up to 16 MB (past the
// reader's bound), which costs a run about a second.
#include "teacher/boxes.h"
#include "teacher/check.h"

#include "form/fonts.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

constexpr qsizetype kMaxExpanded = data::kMaxReadBytes + 64 * 1024;

QByteArray expand(const uint8_t* bytes, size_t size)
{
    QByteArray out;
    if (size == 0)
        return out;
    const qsizetype repeat = bytes[0] >= 0xF0 ? kMaxExpanded : qsizetype(bytes[0]) * 512;
    for (size_t i = 1; i < size && out.size() < kMaxExpanded; ++i) {
        if (bytes[i] == 0x01 && !out.isEmpty())
            out.append(std::min(repeat, kMaxExpanded - out.size()), out.back());
        else
            out.append(char(bytes[i]));
    }
    return out;
}

// The most a measure may lay out: starts doubling up to what the largest box can show.
constexpr qint64 kMostLaidOut = 16 * 1024;

teacher::BoxMeter& meter()
{
    static auto* meter = new teacher::BoxMeter;
    return *meter;
}

} // namespace

// fontconfig keeps caches it never frees; they are no leak of an input, also when the target
// runs without the suite's suppressions.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit the boxes' windows would outlive what Qt tears down before.
    static QApplication* app = new QApplication(*argc, *argv);
    form::setUpApplication(*app);
    // Fonts and the boxes are set up at the first measure and kept; done here, that is no
    // allocation of any one input.
    for (const teacher::Box& box : teacher::allBoxes())
        (void)meter().measure(box, QStringLiteral("無色透明 colourless"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    QByteArray input = expand(bytes, size);
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    const teacher::CheckResult r = teacher::checkDevice(buffer);

    require(r.opened, "a buffer opens");
    require(r.bytes.size() <= data::kMaxReadBytes, "the check keeps no more than the reader reads");
    require(r.report.byteOffset == r.bytes.size(), "the check keeps what the reader consumed");
    const qint64 lines = r.bytes.count('\n') + r.bytes.count('\r') - r.bytes.count("\r\n") + 1;
    for (const teacher::Finding& f : r.findings) {
        require(!f.message.isEmpty(), "every finding says something");
        require(f.line >= 0 && f.line <= lines, "a finding's line is in the file");
        require((f.line == 0) == (f.column == 0), "a line has a column");
        require(f.column <= r.bytes.size() + 1, "a finding's column is on its line");
        require(f.record >= 0 && f.record <= data::DataTable::kRecords + 1, "a finding's record is one read");
        require(f.field >= 0 && f.field <= data::kFieldsPerRecord, "a finding's field is one of ten");
    }

    // Each text read, measured in each box it is shown in, at a cost bounded by the box.
    for (int rec = 1; rec <= std::min<int>(8, r.nrec); ++rec) {
        for (int field = 1; field <= data::kFieldsPerRecord; ++field) {
            const QString& text = r.table->cell(rec, field);
            for (const teacher::Box& box : teacher::boxesFor(rec, field)) {
                const qint64 before = meter().laidOut();
                const teacher::Fit fit = meter().measure(box, text);
                const qint64 cost = meter().laidOut() - before;
                require(cost <= kMostLaidOut, "measuring costs what the box shows, not the text");
                require(cost <= 3 * text.size() + 64, "measuring lays out each start once");
                if (fit == teacher::Fit::Whole)
                    require(text.size() <= kMostLaidOut, "a text that shows whole is short");
            }
        }
    }
    return 0;
}
