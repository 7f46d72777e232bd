#pragma once

namespace platform {

// What a study window does when the data file cannot be opened: at its load, the OK-only
// message and the end of the program; when a new question starts, the same message, after
// which the program and the window go on as they were. Both fit loaddata's open-failure policy.
void dataFileMissingFatal();
void dataFileMissingNotice();

} // namespace platform
