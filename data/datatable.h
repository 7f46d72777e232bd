#pragma once

#include <QString>

#include <array>
#include <memory>

namespace data {

// Text cells indexed by record 1..22 and field 1..150, every cell empty at first.
class DataTable {
public:
    static constexpr int kRecords = 22;
    static constexpr int kFields = 150;

    [[nodiscard]] static constexpr bool inRange(int record, int field)
    {
        return record >= 1 && record <= kRecords && field >= 1 && field <= kFields;
    }
    // Out-of-range indices are a programming error (asserted); they read as empty text.
    [[nodiscard]] const QString& cell(int record, int field) const;
    void setCell(int record, int field, const QString& text);

    DataTable() = default;
    DataTable(const DataTable& other);
    DataTable& operator=(const DataTable& other);
    DataTable(DataTable&&) noexcept = default;
    DataTable& operator=(DataTable&&) noexcept = default;
    ~DataTable() = default;

private:
    using Cells = std::array<QString, kRecords * kFields>;
    // Made at the first cell written. The main window keeps two tables for each study window
    // kind from the start, and the off-screen warm-up makes its own on the stack: empty, they
    // hold no 79 KB of empty texts apiece, which every pupil's copy on a terminal server would
    // otherwise have written before the main window's first frame.
    std::unique_ptr<Cells> m_cells;
};

} // namespace data
