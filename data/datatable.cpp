#include "datatable.h"

#include <QtGlobal>

namespace data {
namespace {
int indexOf(int record, int field) { return (record - 1) * DataTable::kFields + (field - 1); }
} // namespace

const QString& DataTable::cell(int record, int field) const
{
    Q_ASSERT_X(inRange(record, field), "DataTable::cell", "record or field out of range");
    if (!inRange(record, field)) {
        static const QString empty;
        return empty;
    }
    return m_cells[indexOf(record, field)];
}

void DataTable::setCell(int record, int field, const QString& text)
{
    Q_ASSERT_X(inRange(record, field), "DataTable::setCell", "record or field out of range");
    if (inRange(record, field))
        m_cells[indexOf(record, field)] = text;
}

} // namespace data
