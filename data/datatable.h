#pragma once

#include <QString>

#include <array>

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

private:
    std::array<QString, kRecords * kFields> m_cells;
};

} // namespace data
