#include "commandline.h"
#include "heap.h"
#include "startup.h"

#include "form/fonts.h"
#include "platform/textlocale.h"

#include <QApplication>
#include <QThreadPool>

int main(int argc, char* argv[])
{
    app::keepOneHeapArena();
    // --help and --version answer without a display.
    if (const auto code = app::answerCommandLine(argc, argv))
        return *code;
    app::preferX(argc, argv);
    app::DisplayWatch watch;
    QApplication app(argc, argv);
    watch.opened();
    platform::useUtf8CharacterType();
    form::setUpApplication(app);
    // The toolkit's painting hands each large fill (the chart's frame, a window's background) to
    // the global thread pool, which starts a thread per core and keeps each for 30 s: a stack
    // and a malloc arena apiece, in every pupil's copy on a terminal server. One helper thread
    // paints these few fills no slower to the eye.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The splash closes before the main window shows; the main window's close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    app::Startup startup;
    startup.begin();
    return QApplication::exec();
}
