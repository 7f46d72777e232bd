#pragma once

#include "finding.h"

#include "data/datatable.h"
#include "data/loaddata.h"
#include "data/study.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

namespace teacher {

class FitMemo;

// The name a solution record must hold (data/study.h); empty for any other record.
[[nodiscard]] QString expectedName(int record);

// What the program reads from a data file, and what a teacher should know about it.
struct CheckResult {
    bool opened = false;
    data::ReadReport report;
    std::unique_ptr<data::DataTable> table = std::make_unique<data::DataTable>();
    qint16 nrec = 0;
    bool byteOrderMark = false;
    QByteArray bytes; // what the reader consumed
    std::vector<data::FieldPlace> places;
    std::vector<Finding> findings; // in the order of the file, file-wide ones first
    // Checked with Measure::Later and not measured yet: each TooLong finding with no message
    // stands for a text still to measure, in its place among the others.
    bool unmeasured = false;

    // Records read whole.
    [[nodiscard]] int completeRecords() const;
    [[nodiscard]] Severity worst() const;
};

// Whether texts are measured against the windows' boxes: the one part of the check that costs
// more than reading the file, which the editor leaves until its window is on screen. It needs a
// QApplication; without one it is left out. Measuring lays the texts out in widgets, which only
// the GUI thread may do: a check on another thread leaves it for later (measureLater).
enum class Measure { Boxes, Later, Skip };

// Reads the data file at path with the program's reader and checks it.
[[nodiscard]] CheckResult checkFile(const QString& path, Measure measure = Measure::Boxes);
// The same for data already open (the editor's unsaved contents); the device must be seekable.
// memo, if given, keeps the fits from one check to the next; the findings are the same. With
// Measure::Later (a check off the GUI thread), texts are only looked up in memo, and the rest
// are left for measureLater; memo is then the check's alone until measureLater is done with it.
[[nodiscard]] CheckResult checkDevice(QIODevice& device, Measure measure = Measure::Boxes,
                                      FitMemo* memo = nullptr);
// Measures what a check with Measure::Later left to measure, on the GUI thread; the findings are
// then those of a check with Measure::Boxes. The memo's check goes on until its endCheck, so that
// one check can span several of these.
void measureLater(CheckResult& result, FitMemo* memo = nullptr);

// "記録3（砂糖水）の項目5「におい」": a cell as a teacher finds it.
[[nodiscard]] QString cellName(const data::DataTable& table, int record, int field);

} // namespace teacher
