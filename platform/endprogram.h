#pragma once

#include <functional>

namespace platform {

// Ends the program at once: no window gets a close event, no handler or timer runs again.
void endProgram();

// Tests record the end instead of performing it; an empty function brings back the real end.
using EndHandler = std::function<void()>;
void setEndHandler(EndHandler handler);

} // namespace platform
