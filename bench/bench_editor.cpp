// The teachers' data tool:
//   BM_CheckShippedFile      the whole check of the shipped data file, boxes measured
//   BM_OpenEditorShown       the editor opening the shipped file, to its first painted frame
//   BM_OpenBareTableShown    a bare window of the same size holding a table of the same
//                            texts and a list beside it, to its first painted frame
//   BM_OpenBareSameKindsShown the same with the editor's other stock parts too: a menu bar
//                            with its menus, a status bar, a label and a text box
//   BM_CheckHostileFile/N    the check of a file a pupil might hand in: 0 a 512 MB sparse file
//                            (one endless field of zeros), 1 256 MB of one quote and line
//                            ends, 2 the shipped file with a 64 KiB unbroken word in a card,
//                            3 a 14 MB file whose every field is a 64 KiB unbroken word.
//                            Goal: 5 s and 200 MB for 0 (/usr/bin/time -v for the memory),
//                            1 s for 2.
//   BM_OpenEditorHostileShown/N the editor opening those files, to its first painted frame
//   BM_EditorRecheckAfterTyping/N one character typed and the re-check that follows it
//   BM_EditorGuiThreadPerEdit/N  what one typed character costs the GUI thread of a shown
//                            editor, from the edit to its findings on screen: gui_ms is the
//                            thread's own time (CPU), stall_ms the longest the event loop did not
//                            turn. The check that runs meanwhile off the GUI thread is not counted.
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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>

#include <time.h>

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

// The hostile files, made once and kept in the build folder; the sparse one takes no disk.
QString hostileFile(int which)
{
    static const QString folder = [] {
        const QString f = QStringLiteral(MIRETONA_BENCH_DIR "/hostile");
        QDir().mkpath(f);
        return f;
    }();
    constexpr qint64 mib = 1024 * 1024;
    const QString path = folder + QStringLiteral("/hostile%1.csv").arg(which);
    QFile shipped(kShipped);
    if (!shipped.open(QIODevice::ReadOnly))
        return path;
    const QByteArray head = shipped.readAll();
    QByteArray bytes;
    qint64 sparse = 0;
    switch (which) {
    case 0:
        sparse = 512 * mib;
        break;
    case 1:
        bytes = '"' + QByteArray(256 * mib - 1, '\n');
        break;
    case 2: {
        QList<QByteArray> lines = head.split('\n');
        QList<QByteArray> fields = lines[1].split(',');
        fields[2] = QByteArray(64 * 1024, 'a');
        lines[1] = fields.join(',');
        bytes = lines.join('\n');
        break;
    }
    default: {
        QByteArray record;
        for (int f = 1; f <= 10; ++f)
            record += QByteArray(64 * 1024, 'a') + (f < 10 ? "," : "\r\n");
        bytes = record.repeated(22);
        break;
    }
    }
    const qint64 size = sparse ? sparse : bytes.size();
    if (QFileInfo(path).size() == size)
        return path;
    QFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (sparse)
            out.resize(sparse);
        else
            out.write(bytes);
    }
    return path;
}

void BM_CheckHostileFile(benchmark::State& state)
{
    const QString path = hostileFile(int(state.range(0)));
    for (auto _ : state) {
        const teacher::CheckResult r = teacher::checkFile(path);
        benchmark::DoNotOptimize(r.findings.size());
    }
}
BENCHMARK(BM_CheckHostileFile)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenEditorHostileShown(benchmark::State& state)
{
    const QString path = hostileFile(int(state.range(0)));
    for (auto _ : state) {
        state.SetIterationTime(secondsToFirstFrame([&] {
            auto* e = new teacher::Editor;
            e->openFile(path);
            return e;
        }));
    }
}
BENCHMARK(BM_OpenEditorHostileShown)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_EditorRecheckAfterTyping(benchmark::State& state)
{
    teacher::Editor editor;
    editor.openFile(hostileFile(int(state.range(0))));
    editor.recheckNow();
    int typed = 0;
    for (auto _ : state) {
        editor.setCell(2, 2, editor.cell(2, 2) + QChar(u'あ' + (typed++ % 40)));
        editor.recheckNow();
        benchmark::DoNotOptimize(editor.findings().size());
    }
}
BENCHMARK(BM_EditorRecheckAfterTyping)->DenseRange(2, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_EditorGuiThreadPerEdit(benchmark::State& state)
{
    teacher::Editor editor;
    editor.openFile(hostileFile(int(state.range(0))));
    editor.show();
    editor.recheckNow();
    int typed = 0;
    const auto typeAndWait = [&] {
        editor.setCell(2, 2, editor.cell(2, 2) + QChar(u'あ' + (typed++ % 40)));
        while (editor.checkPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(); // the findings' paint
    };
    // A second edit each time, with a timer that fires every millisecond: its longest gap is
    // the longest the window could not answer. Its own firings would count as the GUI thread's
    // time, so the first edit is timed without it.
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    auto last = std::chrono::steady_clock::now();
    double stall = 0, gui = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        stall = std::max(stall, std::chrono::duration<double>(now - last).count());
        last = now;
    });
    // The window's first frame and a first edit, untimed: what is timed is typing on.
    typeAndWait();
    for (auto _ : state) {
        const double cpu = threadSeconds();
        typeAndWait();
        const double used = threadSeconds() - cpu;
        gui += used;
        state.SetIterationTime(used);
        last = std::chrono::steady_clock::now();
        probe.start();
        typeAndWait();
        probe.stop();
    }
    state.counters["gui_ms"] = benchmark::Counter(gui * 1e3 / double(state.iterations()));
    state.counters["stall_ms"] = benchmark::Counter(stall * 1e3);
}
BENCHMARK(BM_EditorGuiThreadPerEdit)
    ->DenseRange(2, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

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
