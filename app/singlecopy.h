#pragma once

namespace platform {
class SingleInstance;
}

namespace app {

// The lock this copy of the program takes at its main window's load and holds to its end.
[[nodiscard]] platform::SingleInstance& singleCopy();

} // namespace app
