// The quiz's own work, apart from the time its popups stay up:
//   BM_WholeQuestion          start, four hints, a wrong and a correct answer (goal <= 2 ms)
//   BM_FirstWholeQuestion     the same, the first question after the window opens
//   BM_StartAndFourHints      the same without the answers
//   BM_BuildAndLoadMondai2    building the quiz window's controls and its load, not shown
//   BM_BuildBareSameKinds     the same widgets, default-built, in a bare dialog (bench/bare.h)
//   BM_OpenMondai2            building, loading and first painting the quiz window
//   BM_OpenBareSameKinds      the same widgets in a bare dialog, to its first frame
//   BM_OpenBarePlainWidgets   as many plain QWidgets in a bare dialog, to its first frame
//   BM_ClickToPopupFrame      an answer click to the popup's first painted frame, sound ticked,
//                             no sound server (goal <= 30 ms); the very first one is printed too
// Run from anywhere; it reads the data file the build puts beside the program.
#include "bare.h"

#include "data/loaddata.h"
#include "data/studytables.h"
#include "form/fonts.h"
#include "form/form.h"
#include "quiz/mondai2.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

data::StudyTables& quizTables()
{
    static data::StudyTables t; // what the main window keeps for the quiz window kind
    return t;
}

const char* const kAnswers[] = {"Command1", "Command2", "Command3", "Command4",
                                "Command5", "Command6", "Command7"};

bool isPopup(const QObject* o)
{
    return o->objectName() == QLatin1String("atari") || o->objectName() == QLatin1String("hazure");
}

// Watches the popups: when each is shown, when it first paints, when it goes. Once shown (or
// once painted, when the frame is what is measured) its timer is brought forward to the next
// turn of the event loop, so that the benchmark does not sit through the popups' times; the
// time a popup is on screen is left out of the figures.
class PopupClock : public QObject {
public:
    explicit PopupClock(QEvent::Type closeAfter = QEvent::Show) : m_closeAfter(closeAfter)
    {
        qApp->installEventFilter(this);
    }
    ~PopupClock() override { qApp->removeEventFilter(this); }

    QElapsedTimer clock;
    qint64 onScreenNs = 0; // from Show to Hide, summed
    qint64 firstPaintNs = -1;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!o->isWidgetType() || !isPopup(o))
            return false;
        if (e->type() == QEvent::Show)
            m_shownAt = clock.nsecsElapsed();
        if (e->type() == QEvent::Paint && firstPaintNs < 0)
            firstPaintNs = clock.nsecsElapsed();
        if (e->type() == m_closeAfter) {
            if (auto* t = o->findChild<QTimer*>(QStringLiteral("Timer1")))
                t->start(0);
        }
        if (e->type() == QEvent::Hide && m_shownAt >= 0) {
            onScreenNs += clock.nsecsElapsed() - m_shownAt;
            m_shownAt = -1;
        }
        return false;
    }

private:
    QEvent::Type m_closeAfter;
    qint64 m_shownAt = -1;
};

std::unique_ptr<quiz::Mondai2> shownQuiz()
{
    auto w = std::make_unique<quiz::Mondai2>(nullptr, quizTables());
    w->load();
    w->show();
    (void)QTest::qWaitForWindowExposed(w.get());
    return w;
}

void press(form::Form& f, const char* name) { f.get<QAbstractButton>(name)->click(); }

void clickAt(QWidget* window, const form::Form& f, const char* name)
{
    const QWidget* w = f.widget(name);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, w->mapTo(window, w->rect().center()));
}

const char* answerButton(const form::Form& f, bool correct)
{
    for (const char* b : kAnswers)
        if ((f.caption(b) == f.text("Text1")) == correct && f.isShown(b))
            return b;
    return nullptr;
}

qint64 wholeQuestionNs(form::Form& f, PopupClock& popups)
{
    popups.onScreenNs = 0;
    popups.clock.start();
    press(f, "Command10");
    for (const char* h : {"Command11", "Command12", "Command13", "Command14"})
        press(f, h);
    press(f, answerButton(f, false));
    press(f, answerButton(f, true));
    return popups.clock.nsecsElapsed() - popups.onScreenNs;
}

void BM_WholeQuestion(benchmark::State& state)
{
    auto w = shownQuiz();
    PopupClock popups;
    for (auto _ : state)
        state.SetIterationTime(double(wholeQuestionNs(w->form(), popups)) / 1e9);
}
BENCHMARK(BM_WholeQuestion)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The first question after the window opens: the hint area's boxes take their look as they
// are first uncovered.
void BM_FirstWholeQuestion(benchmark::State& state)
{
    for (auto _ : state) {
        auto w = shownQuiz();
        PopupClock popups;
        state.SetIterationTime(double(wholeQuestionNs(w->form(), popups)) / 1e9);
    }
}
BENCHMARK(BM_FirstWholeQuestion)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The part without popups: start and the four hints.
void BM_StartAndFourHints(benchmark::State& state)
{
    auto w = shownQuiz();
    form::Form& f = w->form();
    PopupClock popups;
    for (auto _ : state) {
        press(f, "Command10");
        for (const char* h : {"Command11", "Command12", "Command13", "Command14"})
            press(f, h);
        state.PauseTiming();
        press(f, answerButton(f, true));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartAndFourHints)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Building the controls and the load alone, without showing.
void BM_BuildAndLoadMondai2(benchmark::State& state)
{
    for (auto _ : state) {
        quiz::Mondai2 w(nullptr, quizTables());
        w.load();
    }
}
BENCHMARK(BM_BuildAndLoadMondai2)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_OpenMondai2(benchmark::State& state)
{
    for (auto _ : state) {
        quiz::Mondai2 w(nullptr, quizTables());
        w.load();
        bench::showAndPaint(&w);
    }
}
BENCHMARK(BM_OpenMondai2)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

const bench::Blueprint& quizBlueprint()
{
    static const bench::Blueprint b = [] {
        quiz::Mondai2 w(nullptr, quizTables());
        return bench::blueprintOf(w);
    }();
    return b;
}

void openBare(benchmark::State& state, bench::Plainness plainness, bool shown)
{
    const bench::Blueprint& b = quizBlueprint();
    for (auto _ : state) {
        QDialog* d = bench::bareDialog(b, plainness);
        if (shown)
            bench::showAndPaint(d);
        delete d;
    }
    state.counters["widgets"] = double(b.parts.size());
}
void BM_BuildBareSameKinds(benchmark::State& s) { openBare(s, bench::Plainness::SameKinds, false); }
void BM_OpenBareSameKinds(benchmark::State& s) { openBare(s, bench::Plainness::SameKinds, true); }
void BM_OpenBarePlainWidgets(benchmark::State& s) { openBare(s, bench::Plainness::PlainWidgets, true); }
BENCHMARK(BM_BuildBareSameKinds)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenBareSameKinds)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenBarePlainWidgets)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// From the mouse release on an answer button to the popup's first paint, with "サウンドあり"
// ticked and so the real sound player driven as the popup loads.
qint64 clickToPopupFrame(quiz::Mondai2& w, bool correct)
{
    form::Form& f = w.form();
    {
        PopupClock quick;
        for (;;) {
            if (f.isReachable("Command10"))
                press(f, "Command10");
            for (const char* h : {"Command11", "Command12", "Command13", "Command14"})
                if (f.isReachable(h))
                    press(f, h);
            if (answerButton(f, correct))
                break;
            press(f, answerButton(f, true)); // every wrong button is gone: a new question
        }
    }
    PopupClock popups(QEvent::Paint);
    const char* b = answerButton(f, correct);
    popups.clock.start();
    clickAt(&w, f, b);
    return popups.firstPaintNs;
}

void BM_ClickToPopupFrame(benchmark::State& state)
{
    auto w = shownQuiz();
    const bool correct = state.range(0) != 0;
    for (auto _ : state)
        state.SetIterationTime(double(clickToPopupFrame(*w, correct)) / 1e9);
    state.SetLabel(correct ? "atari" : "hazure");
}
BENCHMARK(BM_ClickToPopupFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    form::setUpApplication(app);
    data::setDataFolder(QStringLiteral(MIRETONA_BENCH_DATA));
    qunsetenv("PULSE_SERVER");

    {
        // The very first popup of the program starts the sound thread.
        auto w = shownQuiz();
        std::printf("first popup ever, click to first frame: %.2f ms\n",
                    double(clickToPopupFrame(*w, false)) / 1e6);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
