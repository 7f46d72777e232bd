#pragma once

#include <QFont>

class QApplication;

namespace form {

// The Japanese proportional Gothic face the layouts name, at a size in points. Sizes are
// turned into pixels at 96 dpi (9 pt = 12 px), because the layouts are drawn in pixels of
// such a screen and must not grow or shrink with the X server's idea of its resolution.
[[nodiscard]] QFont pgothic(double points, bool bold = false);

// Every window's default font: the same face at 9 points. Also loads Qt's own Japanese texts
// (standard buttons, context menus).
void setUpApplication(QApplication& app);

} // namespace form
