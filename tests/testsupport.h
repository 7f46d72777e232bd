#pragma once

#include <QString>

// Every test program links this: before QApplication exists it points the XDG folders at a
// private folder of the test's own, so tests never touch the user's settings, caches or
// runtime folder. To watch a GUI test on screen, run its binary directly with
// QT_QPA_PLATFORM=xcb (ctest sets offscreen).
namespace testsupport {

// A private scratch folder for this test program (created on first use).
[[nodiscard]] QString scratch();
// A fixture file from tests/data.
[[nodiscard]] QString fixture(const QString& name);
// The program's output folder (the program, the data file, the help and sound files).
[[nodiscard]] QString outDir();

} // namespace testsupport
