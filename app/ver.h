#pragma once

#include "platform/formwindow.h"

namespace app {

// The About window.
class Ver : public platform::FormWindow {
    Q_OBJECT
public:
    explicit Ver(QWidget* owner);
};

} // namespace app
