#include "commandline.h"
#include "mainwindow.h"
#include "opening.h"

#include "form/fonts.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // --help and --version answer without a display.
    if (const auto code = app::answerCommandLine(argc, argv))
        return *code;
    app::DisplayWatch watch;
    QApplication app(argc, argv);
    watch.opened();
    form::setUpApplication(app);
    // The splash closes before the main window shows; the main window's close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    app::Opening opening;
    app::MainWindow* main = nullptr;
    QObject::connect(&opening, &app::Opening::handOver, [&main, &opening] {
        main = new app::MainWindow;
        main->load(&opening);
        main->show();
    });
    opening.show();
    const int rc = QApplication::exec();
    delete main;
    return rc;
}
