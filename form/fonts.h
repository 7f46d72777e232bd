#pragma once

#include <QFont>

class QApplication;

namespace form {

// The Japanese proportional Gothic face the layouts name, at a size in points. Sizes are
// turned into pixels at 96 dpi (9 pt = 12 px), because the layouts are drawn in pixels of
// such a screen and must not grow or shrink with the X server's idea of its resolution.
[[nodiscard]] QFont pgothic(double points, bool bold = false);

// Starts fontconfig's own set-up on a thread of its own: reading its configuration and its font
// caches is the largest piece of work before the first window can draw a text, and it needs
// nothing from Qt, so it can run while the QApplication makes its X connection. Called first
// thing in main, before the QApplication is built; setUpApplication waits for it to end.
void startFontSetUp();

// Every window's default font: the same face at 9 points. Also loads Qt's own Japanese texts
// (standard buttons, context menus).
void setUpApplication(QApplication& app);

} // namespace form
