// The program's own start-up, cut short after a first frame:
//   startup_probe splash   process start to the splash's first painted frame
//   startup_probe main     building, loading and painting the main window
//   startup_probe count    prints how many widgets the main window has (for the baseline)
//   startup_probe texts    prints the texts the main window shows, one a line (for the baseline)
//   startup_probe open quiz|practice
//                          the main window shown, then its button's click to the study window's
//                          first painted frame (for callgrind: --toggle-collect='quiz::openMondai2*'
//                          or 'practice::openMondai1*': callgrind names functions with their
//                          parameters)
//   startup_probe blueprint quiz|practice
//                          prints the study window's widgets as loaded, for the baseline's
//                          bare dialog of the same widgets (bench/bare.h)
#include "bare.h"
#include "firstframe.h"

#include "app/mainwindow.h"
#include "app/opening.h"
#include "app/startup.h"

#include "data/loaddata.h"
#include "data/studytables.h"
#include "form/fonts.h"
#include "practice/mondai1.h"
#include "quiz/mondai2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <memory>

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
    if (std::strcmp(mode, "blueprint") == 0) {
        data::setDataFolder(QDir::currentPath()); // run from the program's own folder
        data::StudyTables tables;
        const bool quiz = argc > 2 && std::strcmp(argv[2], "quiz") == 0;
        std::unique_ptr<form::FormWindow> w;
        if (quiz) {
            auto q = std::make_unique<quiz::Mondai2>(nullptr, tables);
            q->load();
            w = std::move(q);
        } else {
            auto p = std::make_unique<practice::Mondai1>(nullptr, tables);
            p->load();
            w = std::move(p);
        }
        std::fputs(bench::toText(bench::blueprintOf(*w)).c_str(), stdout);
        return 0;
    }
    if (std::strcmp(mode, "open") == 0) {
        // As the program runs: the splash, its hand-over, the main window, then the click.
        data::setDataFolder(QDir::currentPath());
        const bool quiz = argc > 2 && std::strcmp(argv[2], "quiz") == 0;
        app::Startup startup;
        std::unique_ptr<QuitAfterNextWindowsFirstPaint> quit;
        std::unique_ptr<AfterFirstPaint> click;
        QObject::connect(&startup, &app::Startup::mainWindowLoaded, [&](app::MainWindow* main) {
            auto* button = main->findChild<QPushButton*>(QLatin1String(quiz ? "Command1" : "Command8"));
            click = std::make_unique<AfterFirstPaint>(main, [button] { button->click(); });
            quit = std::make_unique<QuitAfterNextWindowsFirstPaint>(main);
        });
        startup.begin();
        return QApplication::exec();
    }
    app::MainWindow main;
    if (std::strcmp(mode, "count") == 0) {
        std::printf("%lld\n", static_cast<long long>(main.findChildren<QWidget*>().size()));
        return 0;
    }
    if (std::strcmp(mode, "texts") == 0) {
        for (const QWidget* w : main.findChildren<QWidget*>()) {
            QString text;
            if (const auto* l = qobject_cast<const QLabel*>(w))
                text = l->text();
            else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
                text = b->text();
            else if (const auto* e = qobject_cast<const QLineEdit*>(w))
                text = e->text();
            else if (const auto* p = qobject_cast<const QPlainTextEdit*>(w))
                text = p->toPlainText();
            else if (const auto* g = qobject_cast<const QGroupBox*>(w))
                text = g->title();
            text.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QString());
            if (!text.isEmpty())
                std::printf("%s\n", text.toUtf8().constData());
        }
        return 0;
    }
    QuitAfterFirstPaint quit(&main);
    main.load();
    main.show();
    return QApplication::exec();
}
