// The teachers' data tool:
//   BM_CheckShippedFile      the whole check of the shipped data file, boxes measured
//   BM_OpenEditorShown       the editor opening the shipped file, to its first painted frame
//   BM_OpenBareTableShown    a bare window of the same size holding a table of the same
//                            texts and a list beside it, to its first painted frame
//   BM_OpenBareSameKindsShown the same with the editor's other stock parts too: a menu bar
//                            with its menus, a status bar, a label and a text box
// The goal: the editor within 1.5 times the bare window. The clock stops at the end of the first
// frame (manual time), not when the event loop runs dry after it: the editor measures its texts
// in the study windows' boxes right after its first frame, and that work is no part of the
// opening a teacher waits for.
//
// Run headless: QT_QPA_PLATFORM=offscreen (set here unless the environment names a platform).

#include "benchapp.h"
#include "teacher/check.h"
#include "teacher/editor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Builds and shows a window, and returns the seconds from the start of building to the end of
// its first frame: the window's first paint event comes before its children paint, so it posts
// an event that arrives once the whole frame is painted and flushed, ahead of the editor's
// measuring, which it starts from a timer at the same paint.
template <class Make>
double secondsToFirstFrame(Make make)
{
    struct FirstFrame : QObject {
        std::chrono::steady_clock::time_point at{};
        bool painted = false, done = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (!painted && e->type() == QEvent::Paint) {
                painted = true;
                QCoreApplication::postEvent(this, new QEvent(QEvent::User));
            }
            return false;
        }
        bool event(QEvent* e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            at = std::chrono::steady_clock::now();
            done = true;
            return true;
        }
    } watch;
    const auto start = std::chrono::steady_clock::now();
    QWidget* w = make();
    w->installEventFilter(&watch);
    w->show();
    while (!watch.done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    w->removeEventFilter(&watch);
    QCoreApplication::processEvents();
    delete w;
    return std::chrono::duration<double>(watch.at - start).count();
}

const QString kShipped = QStringLiteral(MIRETONA_ASSETS "/miretonadata.csv");

void BM_CheckShippedFile(benchmark::State& state)
{
    for (auto _ : state) {
        const teacher::CheckResult r = teacher::checkFile(kShipped);
        benchmark::DoNotOptimize(r.findings.size());
    }
}
BENCHMARK(BM_CheckShippedFile)->Unit(benchmark::kMicrosecond);

void BM_OpenEditorShown(benchmark::State& state)
{
    for (auto _ : state) {
        state.SetIterationTime(secondsToFirstFrame([] {
            auto* e = new teacher::Editor;
            e->openFile(kShipped);
            return e;
        }));
    }
}
BENCHMARK(BM_OpenEditorShown)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The same texts in a stock table and list, in a window of the editor's size.
void openBare(benchmark::State& state, bool sameKinds)
{
    const teacher::CheckResult r = teacher::checkFile(kShipped);
    const QSize size = teacher::Editor().size();
    for (auto _ : state) {
        state.SetIterationTime(secondsToFirstFrame([&]() -> QWidget* {
            auto* w = new QMainWindow;
            if (sameKinds) {
                for (const char* title : {"ファイル(&F)", "編集(&E)"}) {
                    QMenu* m = w->menuBar()->addMenu(QString::fromUtf8(title));
                    for (int i = 0; i < 4; ++i)
                        m->addAction(QStringLiteral("項目"));
                }
                w->statusBar()->showMessage(kShipped);
            }
            w->resize(size);
            auto* central = new QWidget;
            auto* layout = new QHBoxLayout(central);
            auto* table = new QTableWidget(7, 10);
            for (int f = 1; f <= 10; ++f)
                table->setHorizontalHeaderItem(f - 1, new QTableWidgetItem(r.table->cell(1, f)));
            for (int rec = 2; rec <= 8; ++rec)
                for (int f = 1; f <= 10; ++f)
                    table->setItem(rec - 2, f - 1, new QTableWidgetItem(r.table->cell(rec, f)));
            auto* list = new QListWidget;
            for (const teacher::Finding& f : r.findings)
                list->addItem(f.message);
            layout->addWidget(table, 3);
            layout->addWidget(list, 1);
            if (sameKinds) {
                auto* column = new QWidget;
                auto* v = new QVBoxLayout(column);
                v->addWidget(central, 1);
                v->addWidget(new QLabel(r.table->cell(1, 1)));
                auto* box = new QPlainTextEdit(r.table->cell(1, 1));
                box->setMaximumHeight(90);
                v->addWidget(box);
                w->setCentralWidget(column);
            } else {
                w->setCentralWidget(central);
            }
            return w;
        }));
    }
}
void BM_OpenBareTableShown(benchmark::State& s) { openBare(s, false); }
void BM_OpenBareSameKindsShown(benchmark::State& s) { openBare(s, true); }
BENCHMARK(BM_OpenBareTableShown)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_OpenBareSameKindsShown)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    bench::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
