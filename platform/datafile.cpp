/*
 * Both functions show the same message text; only the fatal one ends the program.
 */
#include "datafile.h"

#include "msgbox.h"

#include "data/loaddata.h"

namespace platform {

void dataFileMissingFatal() { fatal(QString::fromUtf8(data::kDataFileMissing)); }

void dataFileMissingNotice() { messageBox(QString::fromUtf8(data::kDataFileMissing)); }

} // namespace platform
