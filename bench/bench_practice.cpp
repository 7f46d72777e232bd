// Opening the practice window and pressing a solution button. The openings are measured
// against a bare dialog of the same widgets (bench/bare.h):
//   BM_OpenMondai1 / BM_OpenBareSameKinds            build, load and fill; nothing shown
//   BM_OpenMondai1Shown / BM_OpenBareSameKindsShown  the same up to the first painted frame
//   BM_OpenBarePlainWidgetsShown                     as many plain QWidgets, to the first frame
//   BM_SolutionButton                                one press of a solution button
//
// Run headless: QT_QPA_PLATFORM=offscreen (set here unless the environment names a platform).

#include "bare.h"

#include "data/loaddata.h"
#include "platform/fonts.h"
#include "practice/mondai1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

const bench::Blueprint& practiceBlueprint()
{
    static const bench::Blueprint b = [] {
        practice::Mondai1 w(nullptr);
        return bench::blueprintOf(w);
    }();
    return b;
}

template <class Make> void open(benchmark::State& state, Make make, bool shown)
{
    for (auto _ : state) {
        QWidget* w = make();
        if (shown)
            bench::showAndPaint(w);
        benchmark::DoNotOptimize(w);
        delete w;
    }
}

QWidget* mondai1() { return new practice::Mondai1(nullptr); }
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

// One press of "食塩水": the question table read again from the file, masks shown, values filled.
void BM_SolutionButton(benchmark::State& state)
{
    practice::Mondai1 w(nullptr);
    auto* button = w.findChild<QPushButton*>(QStringLiteral("Command12"));
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        button->click();
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
}
BENCHMARK(BM_SolutionButton);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::setUpApplication(app);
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
