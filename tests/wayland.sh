#!/usr/bin/env bash
# The program in a Wayland session: weston, headless, with its X server (XWayland), and the
# session's environment (WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland, DISPLAY) with the toolkit's
# Wayland plugin installed. The program must come up as an X client, its main window an X
# window asking to open where the layout puts it (centred on the screen); with -platform
# wayland, the user's choice, it must come up as a Wayland client.
# Usage: tests/wayland.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "wayland: FAIL: $*" >&2; exit 1; }
say() { echo "wayland: $*"; }

weston --backend=headless-backend.so --xwayland --socket=wayland-miretona --width=1280 --height=800 \
  --idle-time=0 --no-config --log="$work/weston.log" >/dev/null 2>&1 &
pids+=($!)
display=""
for _ in $(seq 100); do
  display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" 2>/dev/null | tail -n 1 || true)
  [ -n "$display" ] && [ -S "$XDG_RUNTIME_DIR/wayland-miretona" ] && break
  sleep 0.1
done
[ -n "$display" ] || fail "weston did not start its X server: $(tail -n 5 "$work/weston.log")"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 WAYLAND_DISPLAY=wayland-miretona XDG_SESSION_TYPE=wayland DISPLAY=$display
unset QT_QPA_PLATFORM
# Weston starts its X server and window manager at the first X client; in a session they are
# up long before the program starts.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || fail "weston's X window manager did not start"

# Waits up to 10 s for the main window as an X window and prints its id.
main_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name '^ミレトナ$' 2>/dev/null | head -n 1) && [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

(cd "$build/out" && exec ./miretona) 2>"$work/start.err" &
app=$!
pids+=($app)
id=$(main_window) || fail "no X window for the main window ($(cat "$work/start.err"))"
# The position it asked for, its frame included, and where the X server has it.
eval "$(xdotool getwindowgeometry --shell "$id")"
hint=$(xprop -id "$id" WM_NORMAL_HINTS | sed -n 's/.*user specified location: \([0-9]*\), \([0-9]*\).*/\1 \2/p')
read -r hx hy <<<"$hint"
say "main window: an X window at $X,$Y, ${WIDTH}x$HEIGHT; asked for $hx,$hy"
# Centred on the 1280 x 800 screen as far as the frame is known: weston's window manager
# says nothing of its frame before or after mapping, so the window asks to be centred as it
# stands. Where weston then puts it is weston's: it adds its own frame's offsets (weston 10
# twice, by the frame's shadow too), which is shown here rather than checked.
dx=$((2 * hx + WIDTH - 1280)) dy=$((2 * hy + HEIGHT - 800))
[ ${dx#-} -le 4 ] && [ ${dy#-} -le 4 ] || fail "the main window asked for $hx,$hy, not the screen's centre"
say "weston put it $((X - hx)),$((Y - hy)) px right of and below where it asked to be"
kill "$app"
wait "$app" 2>/dev/null || true

say "-platform wayland, chosen by the user, is kept"
(cd "$build/out" && WAYLAND_DEBUG=client exec ./miretona -platform wayland) 2>"$work/wayland.err" &
app=$!
pids+=($app)
# The client's protocol log shows its main window made a Wayland top-level window.
for _ in $(seq 100); do
  grep -q 'xdg_toplevel@[0-9]*\.set_title("ミレトナ")' "$work/wayland.err" && break
  sleep 0.1
done
grep -q 'xdg_toplevel@[0-9]*\.set_title("ミレトナ")' "$work/wayland.err" ||
  fail "no Wayland window for the main window: $(grep -v '^\[' "$work/wayland.err" | tail -n 5)"
! xdotool search --onlyvisible --name '^ミレトナ$' >/dev/null 2>&1 || fail "-platform wayland gave an X window"
say "all passed"
