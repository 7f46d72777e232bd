// Opening the practice window and pressing a solution button. The openings are measured
// against a bare dialog of the same widgets (bench/bare.h):
//   BM_OpenMondai1 / BM_OpenBareSameKinds            build, load and fill; nothing shown
//   BM_OpenMondai1Shown / BM_OpenBareSameKindsShown  the same up to the first painted frame
//   BM_OpenBarePlainWidgetsShown                     as many plain QWidgets, to the first frame
//   BM_SolutionButton                                one press of a solution button
//   BM_FirstSolutionButton                           the first press after the window opens
//
// Run headless: QT_QPA_PLATFORM=offscreen (set here unless the environment names a platform).

#include "bare.h"
#include "benchapp.h"

#include "data/loaddata.h"
#include "data/studytables.h"
#include "practice/mondai1.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

data::StudyTables& practiceTables()
{
    static data::StudyTables t;
    return t;
}

// The practice window built and loaded, as its opener does it.
std::unique_ptr<practice::Mondai1> loadedMondai1()
{
    auto w = std::make_unique<practice::Mondai1>(nullptr, practiceTables());
    w->load();
    return w;
}

const bench::Blueprint& practiceBlueprint()
{
    static const bench::Blueprint b = [] { return bench::blueprintOf(*loadedMondai1()); }();
    return b;
}

template <class Make>
void open(benchmark::State& state, Make make, bool shown)
{
    for (auto _ : state) {
        QWidget* w = make();
        if (shown)
            bench::showAndPaint(w);
        benchmark::DoNotOptimize(w);
        delete w;
    }
}

QWidget* mondai1() { return loadedMondai1().release(); }
QWidget* sameKinds() { return bench::bareDialog(practiceBlueprint(), bench::Plainness::SameKinds); }
QWidget* plainWidgets() { return bench::bareDialog(practiceBlueprint(), bench::Plainness::PlainWidgets); }

void BM_OpenMondai1(benchmark::State& s) { open(s, mondai1, false); }
void BM_OpenBareSameKinds(benchmark::State& s) { open(s, sameKinds, false); }
void BM_OpenMondai1Shown(benchmark::State& s) { open(s, mondai1, true); }
void BM_OpenBareSameKindsShown(benchmark::State& s) { open(s, sameKinds, true); }
void BM_OpenBarePlainWidgetsShown(benchmark::State& s) { open(s, plainWidgets, true); }
BENCHMARK(BM_OpenMondai1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenBareSameKinds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenMondai1Shown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenBareSameKindsShown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenBarePlainWidgetsShown)->Unit(benchmark::kMicrosecond);

// A covered text box takes its look and text when first seen, so what a press costs depends
// on what the pupil has seen before it.
constexpr const char* kReveals[] = {"Command2", "Command3", "Command4", "Command5", "Command6",
                                    "Command7", "Command8", "Command9", "Command10"};

double pressMicros(QPushButton* button)
{
    const auto start = std::chrono::steady_clock::now();
    button->click();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void reportMedian(benchmark::State& state, std::vector<double>& micros)
{
    std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
}

// One press of "食塩水": the question table read again from the file, masks shown, values
// filled, every row having been revealed once, so that every box takes its new text at once.
void BM_SolutionButton(benchmark::State& state)
{
    const auto w = loadedMondai1();
    auto* button = w->findChild<QPushButton*>(QStringLiteral("Command12"));
    button->click();
    for (const char* r : kReveals)
        w->findChild<QPushButton*>(QString::fromLatin1(r))->click();
    std::vector<double> micros;
    for (auto _ : state)
        micros.push_back(pressMicros(button));
    reportMedian(state, micros);
}
BENCHMARK(BM_SolutionButton);

// The first press after the window opens, which uncovers the study area and so gives its
// captions and boxes their look.
void BM_FirstSolutionButton(benchmark::State& state)
{
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = loadedMondai1();
        auto* button = w->findChild<QPushButton*>(QStringLiteral("Command12"));
        state.ResumeTiming();
        micros.push_back(pressMicros(button));
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    reportMedian(state, micros);
}
BENCHMARK(BM_FirstSolutionButton);

} // namespace

int main(int argc, char** argv)
{
    bench::Application app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid() || !QFile::copy(QStringLiteral(MIRETONA_BENCH_DATA "/practice/miretonadata.csv"),
                                          folder.filePath(QString::fromLatin1(data::kDataFileName))))
        return 1;
    data::setDataFolder(folder.path());

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
