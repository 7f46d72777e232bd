#pragma once

// The look and the text a table line gives a control. Private to the form library.

#include "form.h"

#include <QString>

class QWidget;

namespace form {

[[nodiscard]] Qt::Alignment horizontal(Align a);

// The control's own font, if it states one; set before any text goes in, so that a text is
// laid out once, in its own font.
void statedFont(QWidget* w, const Control& c);

// The look of a text box as its table line gives it, apart from its text.
void styleTextBox(QWidget* w, const Control& c);

// Puts a text into a text box.
void putText(QWidget* w, const QString& text);

// The text a box gives back once it holds text: a multi-line box gives its paragraphs joined
// by CR LF, whatever line ends went in.
[[nodiscard]] QString asShown(const Control& c, const QString& text);

} // namespace form
