#pragma once

#include "form/formwindow.h"

namespace app {

// The About window.
class Ver : public form::FormWindow {
    Q_OBJECT
public:
    explicit Ver(QWidget* owner);
};

} // namespace app
