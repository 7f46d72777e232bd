#pragma once

#include "form/formwindow.h"

namespace app {

// The splash and the About window: one width and one colour, each its own height and border.
[[nodiscard]] constexpr form::WindowSpec smallWindow(const char* name, const char* caption, int height,
                                                     form::Border border, bool icon)
{
    return {name, caption, 3735, height, 0xC0C0FF, border, icon};
}

} // namespace app
