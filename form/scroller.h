#pragma once

class QScrollArea;
class QString;
class QWidget;

namespace form {

// Puts a window's inside into a scroll area on the window, for a window that may be smaller
// than its layout (a screen too small for it at a large scale factor), so that every control
// stays within reach. The window paints below both, like every inside; the area takes no focus
// and a screen reader calls it `name`, its scroll bars by their direction.
QScrollArea* scrollInside(QWidget* window, QWidget* inside, const QString& name);

} // namespace form
