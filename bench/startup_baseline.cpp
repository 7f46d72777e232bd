// Baselines built the same way as the program:
//   startup_baseline bare      a bare Qt window, up to its first frame
//   startup_baseline text      the same window showing the splash's two texts in stock labels,
//                              in the same font and sizes at the same places: the least any
//                              window showing those texts does before its first frame (the
//                              font set-up, the glyphs)
//   startup_baseline main N [BLUEPRINT]
//                              a main window with a menu bar, a status bar and N plain widgets,
//                              two of them buttons where the program has its two; with a
//                              blueprint (bench/bare.h, from `startup_probe blueprint`), each
//                              button opens a modal bare dialog of those widgets, as the
//                              program's buttons open the study windows
//   startup_baseline maintext N TEXTS
//                              the main window alone, its labels showing the program's main-window
//                              texts (from `startup_probe texts`) in the program's face and size:
//                              what any window showing those texts holds in memory (the font
//                              file's pages, the glyphs)
//   startup_baseline open N BLUEPRINT
//                              the same, its first button clicked once it is drawn, ending at
//                              the dialog's first frame (for callgrind: --toggle-collect='*openBareDialog*')
#include "bare.h"
#include "firstframe.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// Not inlined, so that callgrind can count it alone.
[[gnu::noinline]] void openBareDialog(const bench::Blueprint& blueprint, QWidget* owner)
{
    std::unique_ptr<QDialog> d(bench::bareDialog(blueprint, bench::Plainness::SameKinds, owner));
    d->exec();
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool open = argc > 1 && std::strcmp(argv[1], "open") == 0;
    const bool withTexts = argc > 1 && std::strcmp(argv[1], "maintext") == 0;
    if (open || withTexts || (argc > 1 && std::strcmp(argv[1], "main") == 0)) {
        const int count = argc > 2 ? std::atoi(argv[2]) : 100;
        std::unique_ptr<bench::Blueprint> blueprint;
        QStringList texts;
        if (argc > 3) {
            QFile file(QString::fromLocal8Bit(argv[3]));
            if (!file.open(QIODevice::ReadOnly))
                return 1;
            const QByteArray contents = file.readAll();
            if (withTexts)
                texts = QString::fromUtf8(contents).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            else
                blueprint = std::make_unique<bench::Blueprint>(bench::fromText(contents.toStdString()));
        }
        QMainWindow main;
        main.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Exit"));
        main.menuBar()->addMenu(QStringLiteral("Help"))->addAction(QStringLiteral("About"));
        main.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("date")));
        auto* inside = new QWidget;
        QFont face(QStringLiteral("IPAPGothic"));
        face.setPixelSize(12);
        for (int i = 0; i < count - 2; ++i) {
            auto* l = new QLabel(QStringLiteral("label %1").arg(i), inside);
            if (!texts.isEmpty()) {
                l->setText(texts[i % texts.size()]);
                l->setFont(face);
            }
            l->setGeometry((i % 10) * 78, (i / 10) * 30, 76, 28);
        }
        // The program's two buttons, at the same places.
        for (const QRect& place : {QRect(136, 392, 89, 25), QRect(24, 392, 89, 25)}) {
            auto* b = new QPushButton(QStringLiteral("open"), inside);
            b->setGeometry(place);
            QObject::connect(b, &QPushButton::clicked, &main, [&main, &blueprint] {
                if (blueprint)
                    openBareDialog(*blueprint, &main);
            });
        }
        main.setCentralWidget(inside);
        main.resize(780, 480);
        // Without a blueprint it only starts, and ends at its first frame.
        std::unique_ptr<QuitAfterFirstPaint> quit;
        std::unique_ptr<QuitAfterNextWindowsFirstPaint> quitOpened;
        std::unique_ptr<AfterFirstPaint> click;
        if (!blueprint)
            quit = std::make_unique<QuitAfterFirstPaint>(&main);
        if (open && blueprint) {
            quitOpened = std::make_unique<QuitAfterNextWindowsFirstPaint>(&main);
            auto* button = inside->findChild<QPushButton*>();
            click = std::make_unique<AfterFirstPaint>(&main, [button] { button->click(); });
        }
        main.show();
        return QApplication::exec();
    }
    QWidget bare;
    bare.resize(249, 97);
    if (argc > 1 && std::strcmp(argv[1], "text") == 0) {
        struct Text {
            const char* text;
            QRect place;
            int pixels;
        };
        for (const Text& t :
             {Text{"ミレトナ", QRect(72, 32, 153, 20), 16}, Text{"Ver.1.20", QRect(72, 56, 152, 20), 15}}) {
            auto* l = new QLabel(QString::fromUtf8(t.text), &bare);
            QFont f(QStringLiteral("IPAPGothic"));
            f.setPixelSize(t.pixels);
            l->setFont(f);
            l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            l->setGeometry(t.place);
        }
    }
    QuitAfterFirstPaint quit(&bare);
    bare.show();
    return QApplication::exec();
}
