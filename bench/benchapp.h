#pragma once

#include "form/fonts.h"

#include <QApplication>

namespace bench {

// The application a widget benchmark runs in: offscreen unless a platform is named (so that an
// X server can be chosen to watch it), with the program's fonts and Qt's Japanese texts.
class Application : public QApplication {
public:
    Application(int& argc, char** argv) : QApplication(offscreenUnlessNamed(argc), argv)
    {
        form::setUpApplication(*this);
    }

private:
    static int& offscreenUnlessNamed(int& argc)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
};

} // namespace bench
