/*
 * Times data::loaddata on three data files and data::pickrandom on a fixed range. Each loading
 * benchmark passes loadFrom a folder whose file is prepared on first use, then loadFrom points the
 * shared data folder there, runs the timed loop and compares the outcome with what that file must
 * give.
 */
#include "data/loaddata.h"
#include "data/pickrandom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kShipped = QStringLiteral(MIRETONA_ASSETS "/miretonadata.csv");

QString folderWithShippedFile()
{
    // The benchmark library calls a benchmark function several times, to settle the iteration
    // count and for each repetition; the static makes the file once per process, before the timed
    // loop starts.
    static const QString folder = [] {
        const QString f = QStringLiteral(MIRETONA_BENCH_DIR "/shipped");
        QDir().mkpath(f);
        // QFile::copy refuses to overwrite, so without this a copy left by an earlier run would be
        // measured.
        QFile::remove(f + QStringLiteral("/miretonadata.csv"));
        QFile::copy(kShipped, f + QStringLiteral("/miretonadata.csv"));
        return f;
    }();
    return folder;
}

// 200 MB whose first 23 records are well formed (the shipped records, then its solutions again),
// made once and kept in the build folder.
QString folderWithLargeFile()
{
    static const QString folder = [] {
        constexpr qint64 size = 200LL * 1000 * 1000;
        const QString f = QStringLiteral(MIRETONA_BENCH_DIR "/large");
        const QString path = f + QStringLiteral("/miretonadata.csv");
        // The exact size marks a finished file: one cut short by an interrupted run is smaller and
        // gets rebuilt.
        if (QFileInfo(path).size() == size)
            return f;
        QDir().mkpath(f);
        QFile shipped(kShipped);
        if (!shipped.open(QIODevice::ReadOnly))
            return f;
        const QList<QByteArray> lines = shipped.readAll().split('\n');
        QByteArray head;
        for (int r = 0; r < 23; ++r)
            head += lines.at(r < 8 ? r : 1 + (r - 8) % 7) + '\n';
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return f;
        out.write(head);
        const QByteArray filler = QByteArray(4094, 'x') + "\r\n";
        while (out.size() + filler.size() <= size)
            out.write(filler);
        // Less than one 4096-byte filler remains here; padding to the exact byte is what lets the
        // size check above accept the file next time.
        out.write(QByteArray(size - out.size(), 'y'));
        return f;
    }();
    return folder;
}

void loadFrom(benchmark::State& state, const QString& folder, data::StopReason expected, int records)
{
    data::setDataFolder(folder);
    auto table = std::make_unique<data::DataTable>();
    qint16 nrec = 0;
    data::ReadReport report;
    for (auto _ : state) {
        report = data::loaddata(*table, nrec);
        benchmark::DoNotOptimize(report);
    }
    // Checks the last iteration only, outside the timed loop; a mismatch reports an error instead
    // of a figure.
    if (report.stop != expected || nrec != records)
        state.SkipWithError("the file did not read as expected");
}

void BM_loaddataShippedFile(benchmark::State& state)
{
    loadFrom(state, folderWithShippedFile(), data::StopReason::EndOfFile, 8);
}

void BM_loaddata200MBFile(benchmark::State& state)
{
    loadFrom(state, folderWithLargeFile(), data::StopReason::TooManyRecords, 23);
}

// 2 GB of nothing (a sparse file, no disk used): one field that never ends. Reading stops at
// the read bound, so it costs what 14 MB does, whatever the file's size. Goal: far below 1 s,
// the quiz's question opening on such a file.
QString folderWithSparseFile()
{
    static const QString folder = [] {
        const QString f = QStringLiteral(MIRETONA_BENCH_DIR "/sparse");
        QDir().mkpath(f);
        QFile out(f + QStringLiteral("/miretonadata.csv"));
        // Truncating first drops old content, so the whole length is a hole that reads as zero
        // bytes.
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.resize(2048LL * 1024 * 1024);
        return f;
    }();
    return folder;
}

void BM_loaddata2GBSparseFile(benchmark::State& state)
{
    loadFrom(state, folderWithSparseFile(), data::StopReason::SizeLimit, 1);
}

void BM_pickrandomSingleValue(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(data::pickrandom(1, 1));
}

} // namespace

BENCHMARK(BM_loaddataShippedFile)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_loaddata200MBFile)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_loaddata2GBSparseFile)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_pickrandomSingleValue)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
