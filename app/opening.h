#pragma once

#include "form/formwindow.h"

namespace app {

// The splash: shown first, it hands over to the main window on its first timer tick.
class Opening : public form::FormWindow {
    Q_OBJECT
public:
    Opening();

signals:
    void handOver();
};

} // namespace app
