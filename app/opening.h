#pragma once

#include "platform/formwindow.h"

namespace app {

// The splash: shown first, it hands over to the main window on its first timer tick.
class Opening : public platform::FormWindow {
    Q_OBJECT
public:
    Opening();

signals:
    void handOver();
};

} // namespace app
