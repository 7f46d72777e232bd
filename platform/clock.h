#pragma once

#include <QString>

#include <functional>

namespace platform {

// The time of day as "HH:MM:SS" (hours 00 to 23).
[[nodiscard]] QString timeOfDay();

// Tests put a fixed or scripted clock in; an empty function brings back the real one.
using TimeSource = std::function<QString()>;
void setTimeSource(TimeSource source);

} // namespace platform
