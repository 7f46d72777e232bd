#pragma once

// Colours as the tables give them. Private to the form library.

#include "form.h"

#include <QColor>
#include <QPalette>

class QWidget;

namespace form {

// A table colour (#RRGGBB, or kWindowColour) as the widget w draws it.
[[nodiscard]] QColor rgb(int value, const QWidget* w);

// Gives w the control's colours in the two roles, if the control states any.
void setColours(QWidget* w, const Control& c, QPalette::ColorRole backRole, QPalette::ColorRole textRole);

} // namespace form
