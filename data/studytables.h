#pragma once

#include "datatable.h"

#include <QtGlobal>

namespace data {

// What a study window kind keeps for the life of the program: created empty at its first
// opening, kept when it closes, overwritten by the reads of its next opening.
struct StudyTables {
    DataTable hdata; // the heading table, read at the window's load
    DataTable qdata; // the question table, read again for every question
    qint16 recno = 0;
    qint16 nrec = 0;
};

} // namespace data
