#pragma once

#include <QStringList>

// Every file the test program opens, seen from outside Qt: open, openat and fopen are replaced
// for the whole program by versions that note the path (made absolute) and then do the real
// thing. While tracing, a FIFO is noted and refused instead of opened, so that code that would
// block on one fails its test rather than hanging it.
namespace opentrace {

void start();
[[nodiscard]] QStringList stop(); // the paths opened since start, in order

} // namespace opentrace
