#pragma once

#include "finding.h"

#include "data/datatable.h"
#include "data/loaddata.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

namespace teacher {

// The solutions' names in the order records 2 to 8 must keep, spelled as the answer buttons
// spell them.
inline constexpr const char* kSolutionNames[] = {"食塩水", "砂糖水",       "炭酸水", "硫酸銅水溶液",
                                                 "塩酸",   "アンモニア水", "石灰水"};
[[nodiscard]] QString expectedName(int record); // records 2 to 8; empty otherwise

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

    // Records read whole.
    [[nodiscard]] int completeRecords() const;
    [[nodiscard]] Severity worst() const;
};

// Reads the data file at path with the program's reader and checks it. Measuring texts against
// the windows' boxes needs a QApplication; without one that check is left out.
[[nodiscard]] CheckResult checkFile(const QString& path);
// The same for data already open (the editor's unsaved contents); the device must be seekable.
[[nodiscard]] CheckResult checkDevice(QIODevice& device);

// "記録3（砂糖水）の項目5「におい」": a cell as a teacher finds it.
[[nodiscard]] QString cellName(const data::DataTable& table, int record, int field);

} // namespace teacher
