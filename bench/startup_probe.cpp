// The program's own start-up, cut short after a first frame:
//   startup_probe splash   process start to the splash's first painted frame
//   startup_probe main     building, loading and painting the main window
//   startup_probe count    prints how many widgets the main window has (for the baseline)
#include "firstframe.h"

#include "app/mainwindow.h"
#include "app/opening.h"

#include "form/fonts.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    form::setUpApplication(app);
    QApplication::setQuitOnLastWindowClosed(false);
    const char* mode = argc > 1 ? argv[1] : "splash";
    if (std::strcmp(mode, "splash") == 0) {
        app::Opening opening;
        QuitAfterFirstPaint quit(&opening);
        opening.show();
        return QApplication::exec();
    }
    app::MainWindow main;
    if (std::strcmp(mode, "count") == 0) {
        std::printf("%lld\n", static_cast<long long>(main.findChildren<QWidget*>().size()));
        return 0;
    }
    QuitAfterFirstPaint quit(&main);
    main.load();
    main.show();
    return QApplication::exec();
}
