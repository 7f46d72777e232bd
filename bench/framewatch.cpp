// Times a program's windows the way a user sees them: from the fork, or from a click, to the
// moment a window's first frame reaches the X server. It is an X client of its own beside the
// program, so the program is timed unchanged:
//   framewatch [--frames N] [--click K DX DY [--settle MS]] [--smaps DIR] [--keep] -- program args...
// It watches the root window for top-level windows being mapped, puts a damage watch on each,
// and prints one line per window when its first drawing arrives:
//   frame <n> <ms since fork> <width>x<height>
// With --click, once window K has drawn and the program has been quiet for MS milliseconds
// (default 300), it clicks at (DX, DY) inside window K through XTEST; the windows that appear
// afterwards are printed with the time since the click as well:
//   frame <n> <ms since fork> <width>x<height> click <ms since click>
// Each line ends with the program's peak resident memory so far: peak <KiB>. With --smaps, the
// program's memory map at that moment (/proc/<pid>/smaps) is copied to DIR/frame<n>.smaps, to
// tell where the memory goes.
// The program is started with MIRETONA_FRAMEWATCH=1 in its environment.
// After N first frames (default 1) it ends the program (SIGKILL: its exit is not timed) and
// exits 0; 1 when the program ended first or no frame came within 20 s. With --keep it leaves
// the program running instead, its last line "pid <pid>", for what is measured once it idles
// (bench/classroom.py).
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

extern char** environ;

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Watched {
    int order = 0;
    xcb_damage_damage_t damage = 0;
    uint16_t created = 0; // the sequence number of the request that made the damage watch
    bool drawn = false;
};

// The program's peak resident memory so far (VmHWM), in KiB.
long peakKib(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    std::FILE* f = std::fopen(path, "r");
    long kib = -1;
    char line[256];
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld", &kib) == 1)
            break;
    if (f)
        std::fclose(f);
    return kib;
}

void copySmaps(pid_t pid, const char* dir, int order)
{
    char from[64], to[4096];
    std::snprintf(from, sizeof from, "/proc/%d/smaps", int(pid));
    std::snprintf(to, sizeof to, "%s/frame%d.smaps", dir, order);
    std::FILE* in = std::fopen(from, "r");
    std::FILE* out = in ? std::fopen(to, "w") : nullptr;
    char buffer[65536];
    for (std::size_t n; out && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        std::fwrite(buffer, 1, n, out);
    if (out)
        std::fclose(out);
    if (in)
        std::fclose(in);
}

int usage()
{
    std::fprintf(
        stderr,
        "usage: framewatch [--frames N] [--click K DX DY [--settle MS]] [--smaps DIR] [--keep] -- program "
        "args...\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    int frames = 1, clickAfter = 0, dx = 0, dy = 0, settleMs = 300;
    const char* smapsDir = nullptr;
    bool keep = false;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--click") == 0 && i + 3 < argc) {
            clickAfter = std::atoi(argv[++i]);
            dx = std::atoi(argv[++i]);
            dy = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc)
            settleMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--smaps") == 0 && i + 1 < argc)
            smapsDir = argv[++i];
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = true;
        else
            return usage();
    }
    if (i + 1 >= argc)
        return usage();
    char** command = argv + i + 1;

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "framewatch: no X display\n");
        return 2;
    }
    const xcb_query_extension_reply_t* damageExt = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damageExt || !damageExt->present) {
        std::fprintf(stderr, "framewatch: the X server has no DAMAGE extension\n");
        return 2;
    }
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int s = 0; s < screenNumber; ++s)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // watching from here on

    // The probes and baselines end themselves after their first frame, for counting; watched
    // from here they stay until they are ended, so that their memory can still be read.
    setenv("MIRETONA_FRAMEWATCH", "1", 1);
    const double forkAt = nowMs();
    pid_t child = 0;
    if (posix_spawnp(&child, command[0], nullptr, nullptr, command, environ) != 0) {
        std::fprintf(stderr, "framewatch: cannot start %s\n", command[0]);
        return 2;
    }

    std::map<xcb_window_t, Watched> windows;
    int mapped = 0, drawn = 0;
    double clickAt = -1, lastActivity = nowMs();
    double endedAt = -1;
    bool clickDue = false;
    xcb_window_t clickWindow = 0;
    int rc = 1;
    const int fd = xcb_get_file_descriptor(c);
    while (nowMs() - forkAt < 20000) {
        int status = 0;
        if (child && waitpid(child, &status, WNOHANG) == child) {
            child = 0; // what it drew before it ended may still be on its way
            endedAt = nowMs();
        }
        const bool ended = endedAt >= 0 && nowMs() - endedAt > 200;
        if (clickDue && nowMs() - lastActivity >= settleMs) {
            clickDue = false;
            auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, clickWindow), nullptr);
            auto* t = xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, clickWindow, root, 0, 0), nullptr);
            const int x = (t ? t->dst_x : 0) + dx, y = (t ? t->dst_y : 0) + dy;
            std::free(g);
            std::free(t);
            xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            usleep(50000); // let the program see the pointer over the button first
            clickAt = nowMs();
            xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
            xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
            xcb_flush(c);
        }
        pollfd p{fd, POLLIN, 0};
        const bool readable = poll(&p, 1, ended ? 0 : 10) > 0;
        while (xcb_generic_event_t* e =
                   readable || ended ? xcb_poll_for_event(c) : xcb_poll_for_queued_event(c)) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> hold(e, &std::free);
            const double at = nowMs();
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) {
                const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                Watched& w = windows[m->window];
                if (w.damage)
                    continue;
                w.order = ++mapped;
                w.damage = xcb_generate_id(c);
                // A damage watch made on a window already mapped reports the whole window at
                // once, while the request that makes it is handled: that is the map, not a
                // frame. It is cleared by the next request, handled right after it, so that the
                // program's own first drawing is what is reported next.
                w.created = uint16_t(
                    xcb_damage_create(c, w.damage, m->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY).sequence);
                xcb_damage_subtract(c, w.damage, XCB_NONE, XCB_NONE);
                xcb_flush(c);
            } else if (type == damageExt->first_event + XCB_DAMAGE_NOTIFY) {
                const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
                auto found = windows.find(d->drawable);
                if (found == windows.end() || found->second.drawn || d->sequence == found->second.created)
                    continue;
                found->second.drawn = true;
                xcb_damage_destroy(c, found->second.damage);
                xcb_flush(c);
                ++drawn;
                std::printf("frame %d %.3f %dx%d", found->second.order, at - forkAt, d->geometry.width,
                            d->geometry.height);
                if (clickAt >= 0)
                    std::printf(" click %.3f", at - clickAt);
                if (child)
                    std::printf(" peak %ld", peakKib(child));
                if (child && smapsDir)
                    copySmaps(child, smapsDir, found->second.order);
                std::printf("\n");
                std::fflush(stdout);
                if (found->second.order == clickAfter) {
                    clickDue = true;
                    clickWindow = found->first;
                }
            }
            lastActivity = at;
        }
        if (drawn >= frames) {
            rc = 0;
            break;
        }
        if (ended || xcb_connection_has_error(c)) {
            std::fprintf(stderr, "framewatch: the program ended after %d of %d frames\n", drawn, frames);
            break;
        }
    }
    if (child && keep && rc == 0) {
        std::printf("pid %d\n", int(child));
        std::fflush(stdout);
    } else if (child) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    xcb_disconnect(c);
    return rc;
}
