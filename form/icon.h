#pragma once

class QIcon;
class QPixmap;

namespace form {

// The program icon: 32 x 32 pixels, 16 colours.
[[nodiscard]] const QPixmap& programPixmap();
[[nodiscard]] QIcon programIcon();

} // namespace form
