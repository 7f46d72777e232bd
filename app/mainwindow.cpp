#include "mainwindow.h"

#include "chart.h"
#include "heap.h"
#include "menu.h"
#include "opening.h"
#include "singlecopy.h"

#include "practice/mondai1.h"
#include "quiz/mondai2.h"

#include "data/loaddata.h"
#include "form/form.h"
#include "form/formwindow.h"
#include "form/icon.h"
#include "form/names.h"
#include "form/scroller.h"
#include "platform/msgbox.h"
#include "platform/placement.h"
#include "platform/singleinstance.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

namespace app {
namespace {

using namespace form;

constexpr int kPanelWidth = 1440;
constexpr QRgb kBackground = 0xC0C0FF;

// clang-format off
constexpr Control kControls[] = {
    button("Command1", 2040, 5880, 1335, 375, "４ヒントクイズ"),
    button("Command8", 360, 5880, 1335, 375, "暗記練習"),
    frame("Frame1", 120, 120, 11415, 5415, "ミレトナ").back(kBackground),
};
// clang-format on

// Every control the window names is looked up in the table when the program is built.
using Checked = form::Controls<kControls>;

} // namespace

MainWindow::MainWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("zodezazazeve"));
    setWindowTitle(QStringLiteral("ミレトナ"));
    setWindowIcon(form::programIcon());
    buildInside();
    connectButtons();
    buildMenu(this, m_helpfile);
    buildStatusBar();
    fitToScreen();
    // StatusBar1 comes between the buttons and the frame, but takes no focus; the chart's boxes
    // follow the frame in their own order.
    Checked(*m_form).setTabOrder({"Command8", "Command1", "Frame1"});
    Checked(*m_form).widget("Command8")->setFocus();
    prepareStudyWindowsLater();
}

// The inside and the status bar show the window's colour, painted below them as in the
// other windows; the menu bar keeps the system's look. The inside scrolls when the window is
// smaller than its layout; at its designed size and larger no scroll bar shows.
void MainWindow::buildInside()
{
    auto* inside = new QWidget;
    inside->setMinimumSize(px(kInsideWidth), px(kInsideHeight - kStatusHeight));
    m_form = new Form(inside, kControls);
    buildChart(Checked(*m_form).widget("Frame1"));
    QScrollArea* scroller = scrollInside(this, inside, QStringLiteral("ミレトナの表示領域"));
    scroller->setWidgetResizable(true);
    setCentralWidget(scroller);
}

void MainWindow::connectButtons()
{
    const Checked c(*m_form);
    connect(c.get<QPushButton>("Command8"), &QPushButton::clicked, this,
            [this] { practice::openMondai1(this, m_practiceTables); });
    connect(c.get<QPushButton>("Command1"), &QPushButton::clicked, this,
            [this] { quiz::openMondai2(this, m_quizTables); });
}

// The inside size does not count the menu bar, which comes on top of it. On a screen smaller
// than that, the window takes what the screen has (leaving room for a title bar and border,
// which are not known before it shows), its top-left corner on the screen.
void MainWindow::fitToScreen()
{
    QSize size = kInsideSize + QSize(0, menuBar()->sizeHint().height());
    if (const QRect available = availableArea(); available.isValid())
        size = size.boundedTo(available.size() - kFrameAllowance);
    resize(size);
    // Centred on the screen as a whole window, title bar and border included; resizable, but
    // with no maximise box, which a window manager may offer all the same.
    platform::centreFrameOn(this, availableArea);
    platform::refuseStates(this, Qt::WindowMaximized | Qt::WindowFullScreen);
}

// Once the main window is on screen, while the pupil looks at it, what the study windows'
// first openings would otherwise do themselves is done: each window drawn once off screen,
// which leaves its texts' glyphs and fonts ready. It waits a moment longer, so that whatever
// else the window draws at first comes first.
void MainWindow::prepareStudyWindowsLater()
{
    form::afterFirstPaint(this, [this] {
        // Laid out now, the clock's panels keep their size: a new text then repaints its panel
        // alone, where a label free to change size has the whole status bar laid out again and
        // repainted.
        for (QLabel* panel : {m_datePanel, m_timePanel})
            panel->setFixedSize(panel->size());
        QTimer::singleShot(200, this, [this] {
            practice::prepareFirstOpening(this);
            // The quiz on the next turn, so that a click meanwhile waits for one window at most.
            QTimer::singleShot(0, this, [this] {
                quiz::prepareFirstOpening(this);
                // The style's pictures of the buttons drawn so far (about 40 KiB) are dropped:
                // drawn again, they cost a first opening under half a millisecond.
                QPixmapCache::clear();
                // Building the windows and drawing them off screen leaves free pages inside the
                // heap, which malloc keeps unless told: given back, each pupil's copy on a
                // terminal server is that much smaller while the class looks at the chart.
                giveBackFreeHeap();
                giveBackUnusedStack();
            });
        });
    });
}

void MainWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setFixedHeight(px(kStatusHeight));
    auto panel = [bar](const char* name) {
        auto* l = new QLabel(bar);
        l->setObjectName(QString::fromLatin1(name));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        l->setFixedWidth(px(kPanelWidth));
        return l;
    };
    auto* rest = new QLabel(bar);
    rest->setObjectName(QStringLiteral("Panel1"));
    rest->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(rest, 1);
    m_datePanel = panel("Panel2");
    m_timePanel = panel("Panel3");
    bar->addPermanentWidget(m_datePanel);
    bar->addPermanentWidget(m_timePanel);
    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("clockTick"));
    m_clock->setSingleShot(true);
    // Precise: a coarse timer may come up to 5 % early or late, a few seconds on a minute.
    m_clock->setTimerType(Qt::PreciseTimer);
    connect(m_clock, &QTimer::timeout, this, &MainWindow::updateClockPanels);
    updateClockPanels();
}

void MainWindow::updateClockPanels()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale system = QLocale::system();
    m_datePanel->setText(system.toString(now.date(), QLocale::ShortFormat));
    m_timePanel->setText(system.toString(now.time(), QLocale::ShortFormat));
    // The next wake is when the shown text next changes: the next minute where the time shows
    // hours and minutes (a Japanese desktop's "H:mm"), the next second where it shows seconds
    // too. The date changes at midnight, on a minute. An idle window on a terminal server with a
    // class logged in then wakes once a minute instead of once a second.
    const QTime t = now.time();
    const bool seconds = system.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('s'));
    const int untilNext = seconds ? 1000 - t.msec() : (60 - t.second()) * 1000 - t.msec();
    m_clock->start(untilNext + 5); // a little after the change, never just before it
}

void MainWindow::prepareFirstPaint()
{
    if (isVisible() || testAttribute(Qt::WA_WState_Created))
        return; // too late: it has been on the screen
    form::drawControlsOnce(static_cast<QScrollArea*>(centralWidget())->widget());
    // Drawing a hidden window's multi-line boxes lays out their scroll bars, and the toolkit
    // makes the whole window's native window for that; a window that is not to be seen yet has
    // none, so that neither the screen nor a screen reader has anything of it before the load.
    if (testAttribute(Qt::WA_WState_Created))
        destroy();
    // What the splash, building the window and this drawing left free goes back into the heap
    // while the splash shows, before the window's own first paint and the warm-ups build on it.
    giveBackFreeHeap();
}

void MainWindow::load(Opening* splash)
{
    if (splash && splash->isVisible())
        splash->close();
    if (!singleCopy().acquire())
        platform::fatal(QStringLiteral("すでに実行されています"));
    // Nowhere private to keep the lock in (another account made the fallback folder, or other
    // processes hold every lock file): the program runs, but cannot tell a second copy, and
    // says so rather than run twice unseen.
    if (singleCopy().unchecked())
        platform::messageBox(
            QStringLiteral("ほかに実行中のものがあるかどうかを確かめられませんでした。"
                           "このまま起動しますが、二重に起動していないか確かめてください。"));
    m_helpfile = QStringLiteral("miretona.chm");
    // Built while the splash showed, the panels may hold a minute that has since gone by.
    updateClockPanels();
}

void MainWindow::setVisible(bool visible)
{
    if (visible && !isVisible())
        platform::placeBeforeShowing(this);
    QMainWindow::setVisible(visible);
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QPainter(this).fillRect(event->rect(), QColor(kBackground));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    QApplication::quit();
}

} // namespace app
