#include "placement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {
namespace {

// A window manager that places windows its own way and says nothing of its frame (no
// _NET_FRAME_EXTENTS, before or after mapping): what it is known to do.
struct KnownManager {
    const char* name; // as it names itself on its check window (_NET_WM_NAME)
    QMargins frame;   // the frame it draws round a titled window, as the pupil sees it (screen px)
    // It puts the frame's top-left corner where a window asks to be, whatever the window's
    // gravity, rather than the window itself.
    bool takesPositionAsFrameCorner;
    // It follows a move asked for once the window has mapped.
    bool movesMappedWindows;
};

// Weston's X window manager draws a 6 px border and a 27 px title bar (inside a 32 px drop
// shadow of its frame window that takes no part in placement). It puts that frame's corner
// where the X window was made (a request before mapping, even one that only restacks, turns
// that into its own corner, 32,32) and drops the position of every later request; it places a
// transient window (a dialog of its owner) itself, wherever it asked to be.
constexpr std::array kKnownManagers{
    KnownManager{"Weston WM", QMargins(6, 27, 6, 6), true, false},
};

// How long after a window maps the window manager is taken to be still placing it: corrections
// stop then, so that a window the pupil drags stays where it was put.
constexpr int kSettleMs = 1500;
constexpr int kCheckMs = 25;
// How long a window manager that says it answers frame requests is given to answer one.
constexpr int kFrameAnswerMs = 150;

// The X connection, or none on another platform (the offscreen one in tests).
xcb_connection_t* connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // A program has one X connection; its atoms are asked for once.
    static std::map<std::string, xcb_atom_t> known;
    if (const auto it = known.find(name); it != known.end())
        return it->second;
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    if (a != XCB_ATOM_NONE)
        known.emplace(name, a);
    return a;
}

xcb_window_t root(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// The 32-bit items of a property, empty when it is not set.
std::vector<uint32_t> readProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1024), nullptr);
    std::vector<uint32_t> items;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        items.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return items;
}

xcb_window_t nativeWindow(const QWidget* w)
{
    return w->testAttribute(Qt::WA_WState_Created) ? static_cast<xcb_window_t>(w->winId()) : 0;
}

// The frame the window manager gives or will give `w`, when it has said so.
std::optional<QMargins> frameExtents(xcb_connection_t* c, xcb_window_t w)
{
    const auto e = readProperty(c, w, atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (e.size() != 4)
        return std::nullopt;
    return QMargins(static_cast<int>(e[0]), static_cast<int>(e[2]), static_cast<int>(e[1]),
                    static_cast<int>(e[3]));
}

// The window manager gives a frame in the screen's pixels and the window's geometry is in the
// toolkit's own, which differ on a scaled screen (QT_SCALE_FACTOR, Xft.dpi above 96).
QMargins inWindowPixels(const QMargins& m, const QWidget* w)
{
    const qreal ratio = w->devicePixelRatioF();
    if (ratio == 1.0)
        return m;
    return QMargins(qRound(m.left() / ratio), qRound(m.top() / ratio), qRound(m.right() / ratio),
                    qRound(m.bottom() / ratio));
}

// Whether a window manager runs that answers a request for a window's frame before it maps.
bool answersFrameRequests(xcb_connection_t* c)
{
    if (readProperty(c, root(c), atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).empty())
        return false;
    const auto supported = readProperty(c, root(c), atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::find(supported.begin(), supported.end(), atom(c, "_NET_REQUEST_FRAME_EXTENTS")) !=
           supported.end();
}

// The text of a property of 8-bit items (a name), empty when it is not set.
std::string readText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name)
{
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string text;
    if (reply && reply->format == 8)
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return text;
}

// The window manager's own name, as it gives it on its check window; empty without one.
std::string managerName(xcb_connection_t* c)
{
    const auto check = readProperty(c, root(c), atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.empty())
        return {};
    return readText(c, check.front(), atom(c, "_NET_WM_NAME"));
}

// The window manager of that name, or none when it is not one of those.
const KnownManager* knownManager(std::string_view name)
{
    for (const KnownManager& m : kKnownManagers)
        if (name == m.name)
            return &m;
    return nullptr;
}

// The window manager running now, when it is one that places windows its own way.
const KnownManager* runningManager()
{
    // Asked until a window manager is found; it stays for the program's life.
    static std::optional<const KnownManager*> found;
    if (found)
        return *found;
    xcb_connection_t* c = connection();
    if (!c)
        return nullptr;
    const std::string name = managerName(c);
    if (name.empty())
        return nullptr;
    found = knownManager(name);
    return *found;
}

// Whether the window manager places `w` at all: a menu or a tooltip goes where it asks.
bool managed(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && !(w->windowFlags() & Qt::X11BypassWindowManagerHint);
}

// A window manager that once left a request unanswered is not asked again.
bool g_frameRequestsUnanswered = false;

// Asks the window manager for the frame it will give the unmapped window `w`.
std::optional<QMargins> requestFrameExtents(xcb_connection_t* c, xcb_window_t w)
{
    if (g_frameRequestsUnanswered || !answersFrameRequests(c))
        return std::nullopt;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = w;
    message.type = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, root(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kFrameAnswerMs) {
        if (auto e = frameExtents(c, w))
            return e;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    g_frameRequestsUnanswered = true;
    return std::nullopt;
}

// The last frame a window manager gave a window with a title bar: the best guess for the next
// one when the window manager does not say before a window maps.
std::optional<QMargins> g_lastTitledFrame;

bool titled(const QWidget* w)
{
    return !(w->windowFlags() & Qt::FramelessWindowHint) && w->windowType() != Qt::SplashScreen;
}

QMargins knownFrame(const QWidget* w)
{
    if (!w->isVisible() || !w->windowHandle())
        return {};
    if (xcb_connection_t* c = connection())
        if (auto e = frameExtents(c, nativeWindow(w)))
            return inWindowPixels(*e, w);
    // The toolkit's margins are where the window sits in the window manager's frame window,
    // which may hold a drop shadow round the frame the pupil sees.
    if (const KnownManager* m = runningManager(); m && managed(w))
        return titled(w) ? inWindowPixels(m->frame, w) : QMargins();
    return w->windowHandle()->frameMargins();
}

// Where the X server has a shown window, when the toolkit may not know: a window manager that
// places windows its own way may tell a window nothing of it (weston sends no ConfigureNotify
// when it moves the frame), which leaves the toolkit's idea at the place the window asked for;
// and under icewm on a scaled screen the toolkit had a study window 13 px below where it was.
std::optional<QPoint> serverPosition(const QWidget* w)
{
    xcb_connection_t* c = connection();
    if (!c || !w->isVisible() || !managed(w))
        return std::nullopt;
    auto* reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, nativeWindow(w), root(c), 0, 0), nullptr);
    std::optional<QPoint> at;
    if (reply) {
        // The toolkit scales about the screen's top-left corner, which both coordinates share.
        const QPoint origin = w->screen() ? w->screen()->geometry().topLeft() : QPoint();
        const qreal ratio = w->devicePixelRatioF();
        at = origin +
             QPoint(qRound((reply->dst_x - origin.x()) / ratio), qRound((reply->dst_y - origin.y()) / ratio));
    }
    std::free(reply);
    return at;
}

// The frame a titled window will get, before it maps, when the window manager does not say.
QMargins expectedFrame(const QWidget* w)
{
    if (const KnownManager* m = runningManager())
        return inWindowPixels(m->frame, w);
    return g_lastTitledFrame.value_or(QMargins());
}

// What one window keeps to: where it is centred, the states it refuses and whether it stays out
// of the taskbar. It watches the window's events.
class WindowRules : public QObject {
public:
    explicit WindowRules(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("windowRules"));
        m_check.setInterval(kCheckMs);
        connect(&m_check, &QTimer::timeout, this, &WindowRules::check);
        window->installEventFilter(this);
    }

    static WindowRules* of(QWidget* window)
    {
        if (auto* r =
                window->findChild<WindowRules*>(QStringLiteral("windowRules"), Qt::FindDirectChildrenOnly))
            return r;
        return new WindowRules(window);
    }

    std::function<QRect()> around;
    Qt::WindowStates refused;
    bool outOfTaskbar = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        // A window shown off the screen, to settle its size, is neither placed nor marked.
        if (event->type() == QEvent::Show && !event->spontaneous() &&
            !m_window->testAttribute(Qt::WA_DontShowOnScreen)) {
            // The window's own show handling comes first: a message box settles its size there
            // and a dialog places itself by its own guess, which is then put right.
            static_cast<QObject*>(m_window)->event(event);
            if (outOfTaskbar)
                skipTaskbar();
            if (!titled(m_window) && managed(m_window))
                markFrameless();
            if (around)
                placeBeforeMapping();
            return true;
        }
        if (event->type() == QEvent::WindowStateChange) {
            m_check.stop();
            if (m_window->windowState() & refused)
                QTimer::singleShot(0, this, &WindowRules::undoRefusedState);
        }
        return false;
    }

public:
    void placeBeforeCreation()
    {
        if (around && !m_window->testAttribute(Qt::WA_WState_Created))
            moveFrameTo(titled(m_window) ? expectedFrame(m_window) : QMargins());
    }

private:
    void placeBeforeMapping()
    {
        QMargins frame;
        if (titled(m_window)) {
            xcb_connection_t* c = connection();
            std::optional<QMargins> asked =
                c ? requestFrameExtents(c, nativeWindow(m_window)) : std::optional<QMargins>();
            frame = asked ? inWindowPixels(*asked, m_window) : expectedFrame(m_window);
        }
        moveFrameTo(frame);
        m_shownSize = m_window->size();
        m_settling.start();
        m_check.start();
    }

    // Puts the window where its frame, of the given margins, is centred.
    void moveFrameTo(const QMargins& frame)
    {
        const QRect target = around();
        if (!target.isValid())
            return;
        const QRect inside = m_window->geometry();
        const QSize whole = inside.size().grownBy(frame);
        const QPoint topLeft = centredFrame(whole, target, availableArea());
        const KnownManager* manager = managed(m_window) ? runningManager() : nullptr;
        const QPoint client = manager && manager->takesPositionAsFrameCorner
                                  ? topLeft
                                  : topLeft + QPoint(frame.left(), frame.top());
        if (client != inside.topLeft())
            m_window->setGeometry(QRect(client, inside.size()));
    }

    void check()
    {
        if (!m_window->isVisible() || m_settling.elapsed() > kSettleMs) {
            m_check.stop();
            return;
        }
        // A window that was maximised or resized meanwhile is the window manager's or the
        // pupil's to place: its size is no longer the one it opened with.
        if (m_window->windowState() != Qt::WindowNoState || m_window->size() != m_shownSize) {
            m_check.stop();
            return;
        }
        // A window manager that drops every move of a mapped window is not asked again and
        // again: the window stays where it was put.
        if (const KnownManager* m = runningManager(); m && !m->movesMappedWindows && managed(m_window)) {
            m_check.stop();
            return;
        }
        const QMargins frame = knownFrame(m_window);
        if (titled(m_window) && !frame.isNull())
            g_lastTitledFrame = frame;
        moveFrameTo(frame);
    }

    void undoRefusedState()
    {
        const Qt::WindowStates state = m_window->windowState();
        if (!(state & refused))
            return;
        m_window->setWindowState(state & ~refused);
        if ((refused & Qt::WindowMinimized) && m_window->parentWidget()) {
            QWidget* owner = m_window->parentWidget()->window();
            if (owner->windowState() & Qt::WindowMinimized)
                owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
        }
        if (state & Qt::WindowMinimized)
            m_window->activateWindow();
    }

    void skipTaskbar()
    {
        xcb_connection_t* c = connection();
        const xcb_window_t w = nativeWindow(m_window);
        if (!c || !w)
            return;
        // Set on the window before it maps; the toolkit adds its own states to these.
        const xcb_atom_t wmState = atom(c, "_NET_WM_STATE");
        std::vector<uint32_t> states = readProperty(c, w, wmState, XCB_ATOM_ATOM);
        for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            if (const xcb_atom_t a = atom(c, name);
                std::find(states.begin(), states.end(), a) == states.end())
                states.push_back(a);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wmState, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(states.size()), states.data());
        xcb_flush(c);
    }

    // A window without a frame says so in the Motif hints too, before it maps: the toolkit
    // leaves them out for a splash screen, and a window manager that reads only those (weston's)
    // would give the splash a title bar.
    void markFrameless()
    {
        xcb_connection_t* c = connection();
        const xcb_window_t w = nativeWindow(m_window);
        if (!c || !w)
            return;
        constexpr uint32_t kDecorationsGiven = 1U << 1;
        const xcb_atom_t motif = atom(c, "_MOTIF_WM_HINTS");
        std::vector<uint32_t> hints = readProperty(c, w, motif, motif);
        hints.resize(5, 0); // flags, functions, decorations, input mode, status
        if ((hints[0] & kDecorationsGiven) && hints[2] == 0)
            return;
        hints[0] |= kDecorationsGiven;
        hints[2] = 0;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, motif, motif, 32,
                            static_cast<uint32_t>(hints.size()), hints.data());
        xcb_flush(c);
    }

    QWidget* m_window;
    QTimer m_check;
    QElapsedTimer m_settling;
    QSize m_shownSize;
};

} // namespace

QRect availableArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QPoint keptOnScreen(const QRect& frame, const QRect& area)
{
    if (!area.isValid())
        return frame.topLeft();
    // Right and bottom first, so that for a window larger than the screen the top-left wins.
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    return {x, y};
}

QPoint centredFrame(const QSize& size, const QRect& around, const QRect& area)
{
    const QPoint topLeft(around.x() + (around.width() - size.width()) / 2,
                         around.y() + (around.height() - size.height()) / 2);
    return keptOnScreen(QRect(topLeft, size), area);
}

QRect frameRect(const QWidget* window)
{
    QRect inside = window->geometry();
    if (auto p = serverPosition(window))
        inside.moveTopLeft(*p);
    return inside.marginsAdded(knownFrame(window));
}

void centreFrameOn(QWidget* window, std::function<QRect()> around)
{
    WindowRules::of(window)->around = std::move(around);
}

void placeBeforeShowing(QWidget* window)
{
    if (auto* r = window->findChild<WindowRules*>(QStringLiteral("windowRules"), Qt::FindDirectChildrenOnly))
        r->placeBeforeCreation();
}

void refuseStates(QWidget* window, Qt::WindowStates refused) { WindowRules::of(window)->refused = refused; }

void keepOutOfTaskbar(QWidget* window) { WindowRules::of(window)->outOfTaskbar = true; }

} // namespace platform
