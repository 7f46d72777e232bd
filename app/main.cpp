#include "commandline.h"
#include "startup.h"

#include "form/fonts.h"
#include "platform/textlocale.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // --help and --version answer without a display.
    if (const auto code = app::answerCommandLine(argc, argv))
        return *code;
    app::preferX(argc, argv);
    app::DisplayWatch watch;
    QApplication app(argc, argv);
    watch.opened();
    platform::useUtf8CharacterType();
    form::setUpApplication(app);
    // The splash closes before the main window shows; the main window's close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    app::Startup startup;
    startup.begin();
    return QApplication::exec();
}
