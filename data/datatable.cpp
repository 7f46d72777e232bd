/*
 * Keeps the cells in one flat array allocated by the first in-range write; until then a null
 * pointer reads and copies as all empty.
 */
#include "datatable.h"

#include <QtGlobal>

namespace data {
namespace {
// Record 2, field 3 gives 1 * 150 + 2 = 152; callers check the range first.
int indexOf(int record, int field) { return (record - 1) * DataTable::kFields + (field - 1); }
} // namespace

DataTable::DataTable(const DataTable& other)
    : m_cells(other.m_cells ? std::make_unique<Cells>(*other.m_cells) : nullptr)
{
}

DataTable& DataTable::operator=(const DataTable& other)
{
    if (this != &other)
        m_cells = other.m_cells ? std::make_unique<Cells>(*other.m_cells) : nullptr;
    return *this;
}

const QString& DataTable::cell(int record, int field) const
{
    Q_ASSERT_X(inRange(record, field), "DataTable::cell", "record or field out of range");
    // Static, because the returned reference must outlive this call.
    static const QString empty;
    if (!inRange(record, field) || !m_cells)
        return empty;
    return (*m_cells)[indexOf(record, field)];
}

void DataTable::setCell(int record, int field, const QString& text)
{
    Q_ASSERT_X(inRange(record, field), "DataTable::setCell", "record or field out of range");
    if (!inRange(record, field))
        return;
    // Reached only by in-range writes, but even an empty text allocates the whole array.
    if (!m_cells)
        m_cells = std::make_unique<Cells>();
    (*m_cells)[indexOf(record, field)] = text;
}

} // namespace data
