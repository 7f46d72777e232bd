#pragma once

// What a screen reader finds of a form. Private to the form library.

class QWidget;

namespace form {

// The form built on window answers for it on the accessibility bus: the window's children
// there are the controls a pupil can reach, and its text areas read as text alone.
void answerForHost(QWidget* window);

} // namespace form
