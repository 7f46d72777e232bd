// Baselines built the same way as the program:
//   startup_baseline bare      a bare Qt window, up to its first frame
//   startup_baseline main N    a main window with a menu bar, a status bar and N plain widgets
#include "firstframe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "main") == 0) {
        const int count = argc > 2 ? std::atoi(argv[2]) : 100;
        QMainWindow main;
        main.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Exit"));
        main.menuBar()->addMenu(QStringLiteral("Help"))->addAction(QStringLiteral("About"));
        main.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("date")));
        auto* inside = new QWidget;
        for (int i = 0; i < count; ++i) {
            auto* l = new QLabel(QStringLiteral("label %1").arg(i), inside);
            l->setGeometry((i % 10) * 78, (i / 10) * 30, 76, 28);
        }
        main.setCentralWidget(inside);
        main.resize(780, 480);
        QuitAfterFirstPaint quit(&main);
        main.show();
        return QApplication::exec();
    }
    QWidget bare;
    bare.resize(249, 97);
    QuitAfterFirstPaint quit(&bare);
    bare.show();
    return QApplication::exec();
}
