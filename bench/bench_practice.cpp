// Opening the practice window and pressing a solution button, against a bare dialog with the
// same number of plain widgets of the same kinds built one by one as children.
//
// Run headless: QT_QPA_PLATFORM=offscreen (set here unless the environment names a platform).

#include "data/loaddata.h"
#include "platform/fonts.h"
#include "practice/mondai1.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// The practice window's controls by kind: 29 single-line and 2 multi-line text boxes,
// 18 buttons, and 8 lines and rectangles.
constexpr int kLineBoxes = 29, kPlainBoxes = 2, kButtons = 18, kShapes = 8;

QDialog* bareDialog()
{
    auto* d = new QDialog;
    d->setFixedSize(782, 479);
    int n = 0;
    auto place = [&n](QWidget* w) {
        w->setObjectName(QStringLiteral("w%1").arg(n));
        w->setGeometry(8 + (n % 6) * 120, 8 + (n / 6) * 40, 110, 25);
        ++n;
    };
    for (int i = 0; i < kLineBoxes; ++i)
        place(new QLineEdit(d));
    for (int i = 0; i < kPlainBoxes; ++i)
        place(new QPlainTextEdit(d));
    for (int i = 0; i < kButtons; ++i)
        place(new QPushButton(QStringLiteral("→"), d));
    for (int i = 0; i < kShapes; ++i)
        place(new QWidget(d));
    return d;
}

void BM_OpenBareDialog(benchmark::State& state)
{
    for (auto _ : state) {
        QDialog* d = bareDialog();
        benchmark::DoNotOptimize(d);
        delete d;
    }
}
BENCHMARK(BM_OpenBareDialog);

// Build, load (heading table) and fill the captions.
void BM_OpenMondai1(benchmark::State& state)
{
    for (auto _ : state) {
        auto* w = new practice::Mondai1(nullptr);
        benchmark::DoNotOptimize(w);
        delete w;
    }
}
BENCHMARK(BM_OpenMondai1);

// The same two, shown and painted once, as an opening on screen does.
template <class Make> void openAndPaint(benchmark::State& state, Make make)
{
    for (auto _ : state) {
        QDialog* d = make();
        d->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(d);
        delete d;
    }
}
void BM_OpenBareDialogShown(benchmark::State& state)
{
    openAndPaint(state, bareDialog);
}
BENCHMARK(BM_OpenBareDialogShown);
void BM_OpenMondai1Shown(benchmark::State& state)
{
    openAndPaint(state, [] { return new practice::Mondai1(nullptr); });
}
BENCHMARK(BM_OpenMondai1Shown);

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
