#pragma once

class QWidget;

namespace form {
class Form;
}

namespace app {

// The fixed reference chart of the seven solutions, built into the main window's frame.
// Nothing reads or writes it after it is built; text typed into its boxes goes nowhere.
form::Form* buildChart(QWidget* frame1);

} // namespace app
