// How long a help page takes to open, lay out and paint, and how much memory it costs above what
// the program held before, for pages made to be expensive. Each case is a help file compiled
// here from a small page source, as the build compiles ours; the 15 MB page is the tests' own.
// The goal: at most 1 s and at most 100 MB more for every page of any help file up to 1 MB, and
// a contents pane that repaints in a frame or two.
#include "benchapp.h"
#include "help/helpbrowser.h"
#include "help/helpwindow.h"
#include "helpfiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// Compiles index.html, with the image bomb's pictures when asked and a contents file when given,
// into a help file of the case's own; empty on failure.
QString compile(const QString& name, const QByteArray& page, bool images, const QByteArray& contents)
{
    using helpfiles::pngOf;
    QMap<QString, QByteArray> others;
    if (!contents.isEmpty())
        others.insert(QStringLiteral("toc.hhc"), contents);
    if (images) {
        others.insert(QStringLiteral("bomb.png"), pngOf({4096, 2048}, Qt::blue));
        for (int i = 1; i <= 4; ++i)
            others.insert(QStringLiteral("big%1.png").arg(i), pngOf({2048, 2048}, Qt::darkBlue));
    }
    // MIRETONA_BENCH_DIR moves the cases' files, so that two copies of the benchmark can run.
    const QString folder = qEnvironmentVariableIsEmpty("MIRETONA_BENCH_DIR")
                               ? QStringLiteral(MIRETONA_BENCH_DIR)
                               : qEnvironmentVariable("MIRETONA_BENCH_DIR");
    return helpfiles::compileHelp(folder + QStringLiteral("/help-") + name, page, others);
}

qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Resets the peak resident size, so that VmHWM afterwards is the peak of what follows.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void openPage(benchmark::State& state, const QString& chm)
{
    if (chm.isEmpty()) {
        state.SkipWithError("the help file could not be made");
        return;
    }
    double worstMs = 0;
    double worstMb = 0;
    double worstSideMs = 0;
    for (auto _ : state) {
        QCoreApplication::processEvents();
        const qint64 before = statusKb("VmRSS:");
        resetPeak();
        QElapsedTimer clock;
        clock.start();
        auto* window = new help::HelpWindow(QStringLiteral("case.chm"), chm, nullptr);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            state.SkipWithError("the help window never showed");
        window->browser()->document()->size();
        const QImage painted = window->browser()->viewport()->grab().toImage();
        benchmark::DoNotOptimize(painted.constBits());
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // The side pane is painted again on every expose, scroll and hover; one repaint alone.
        QElapsedTimer repaint;
        repaint.start();
        const QImage side = window->contents()->viewport()->grab().toImage();
        benchmark::DoNotOptimize(side.constBits());
        worstSideMs = std::max(worstSideMs, double(repaint.nsecsElapsed()) / 1e6);
        const qint64 peak = statusKb("VmHWM:");
        state.SetIterationTime(ms / 1000);
        worstMs = std::max(worstMs, ms);
        worstMb = std::max(worstMb, double(peak - before) / 1024);
        delete window;
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["peak_MB_more"] = worstMb;
    state.counters["contents_repaint_ms"] = worstSideMs;
}

QByteArray page(const QByteArray& body)
{
    return "<html><head><meta charset=\"utf-8\"></head><body><p>はじまり</p>" + body +
           "<p>おわり</p></body></html>";
}

struct Case {
    const char* name;
    std::function<QByteArray()> body;
    bool images = false;
    QByteArray contents = {}; // a contents file (.hhc) for the side pane
};

QByteArray cell() { return "<td>x</td>"; }
QByteArray oneCellRows(int rows, const QByteArray& attributes = {})
{
    return QByteArray("<tr><td" + attributes + ">x</td></tr>").repeated(rows);
}

// clang-format off
const Case kCases[] = {
    {"tables24",      [] { return QByteArray("<table><tr><td>").repeated(24) + "奥" + QByteArray("</td></tr></table>").repeated(24); }},
    {"mixed3000",     [] { return QByteArray("<div><table><tr><td><ul><li>").repeated(3000) + "奥"; }},
    {"tables4x2000",  [] { return (QByteArray("<table><tr><td>").repeated(4) + "x" + QByteArray("</td></tr></table>").repeated(4)).repeated(2000); }},
    {"cells20000",    [] { return "<table>" + QByteArray("<tr>" + QByteArray("<td>セル</td>").repeated(20)).repeated(1000) + "</table>"; }},
    {"wideRow",       [] { return "<table><tr>" + QByteArray("<td>x</td>").repeated(20000) + "</tr></table>"; }},
    {"spans",         [] { return QByteArray("<span style=\"color:red\">あ</span>").repeated(30000); }},
    {"paragraphs",    [] { return QByteArray("<p>段落の文です。</p>").repeated(40000); }},
    {"oneLongLine",   [] { return "<p>" + QByteArray("あいうえお").repeated(100000) + "</p>"; }},
    {"hugeLengths",   [] { return QByteArray("<table width=\"99999999\" cellpadding=\"99999\"><tr><td colspan=\"99999\" style=\"padding: 999999px; font-size: 99999px\">x</td></tr></table>").repeated(200); }},
    {"imageBomb",     [] {
        QByteArray b;
        for (int i = 0; i < 300; ++i)
            b += "<img src=\"bomb.png?" + QByteArray::number(i) + "\">";
        for (int i = 1; i <= 4; ++i)
            b += "<img src=\"big" + QByteArray::number(i) + ".png\" width=\"9999\" height=\"9999\">";
        return b; }, true},
    // A table's grid is its rows times its widest row, whatever the cells written.
    {"grid2001",      [] { return "<table><tr>" + cell().repeated(1000) + "</tr>" + oneCellRows(1000) + "</table>"; }},
    {"colspan62",     [] { return "<table><tr>" + QByteArray("<td colspan=\"64\">x</td>").repeated(62) + "</tr>" + oneCellRows(3900) + "</table>"; }},
    {"spans3900",     [] { return "<table>" + oneCellRows(3900, " rowspan=\"64\" colspan=\"64\"") + "</table>"; }},
    {"word400k",      [] { return "<p>" + QByteArray(400000, 'a') + "</p>"; }},
    {"font9999",      [] { return "<p style=\"font-size:9999px\">" + QByteArray("あ").repeated(20000) + "</p>"; }},
    {"contents6MB",   [] { return QByteArray("<p>目次の名前が長いファイル</p>"); }, false,
        "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + QByteArray(6 * 1024 * 1024, 'n') +
        "\"><param name=\"Local\" value=\"index.html\"></object></ul>"},
};
// clang-format on

} // namespace

int main(int argc, char** argv)
{
    bench::Application app(argc, argv);
    for (const Case& c : kCases) {
        const QString chm = compile(QString::fromLatin1(c.name), page(c.body()), c.images, c.contents);
        benchmark::RegisterBenchmark(c.name, [chm](benchmark::State& s) { openPage(s, chm); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RegisterBenchmark("page15MB",
                                 [](benchmark::State& s) { openPage(s, QStringLiteral(MIRETONA_BIG_CHM)); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
