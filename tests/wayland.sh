#!/usr/bin/env bash
# The program in a Wayland session: weston, headless, with its X server (XWayland), and the
# session's environment (WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland, DISPLAY) with the toolkit's
# Wayland plugin installed. The program must come up as an X client. Read back from the X
# server: the splash (no title bar) and the main window, frame included, centred on the screen;
# 暗記練習, ４ヒントクイズ and a popup (opened by keyboard: pointer events stop this X server)
# asking for their centred places, which weston does not give a transient window; the second
# copy's box (no owner) centred on the screen. With
# -platform wayland, the user's choice, it must come up as a Wayland client.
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
. "$(dirname "$0")/xwindows.sh"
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

# The position the window asked for (WM_NORMAL_HINTS), "x y".
asked() { xprop -id "$1" WM_NORMAL_HINTS | sed -n 's/.*user specified location: \([0-9-]*\), \([0-9-]*\).*/\1 \2/p'; }
# Weston draws its frame round a titled X window and says so nowhere (no _NET_FRAME_EXTENTS):
# a 6 px border and a 27 px title bar, inside a 32 px drop shadow of the frame window it puts
# the window in. The frame window is checked against these, so that a changed theme shows.
border=6 title=27 shadow=32
# The frame window round the X window: "x y width height".
framewindow() {
  local parent
  parent=$(xwininfo -id "$1" -tree | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
  client "$parent"
}
# The whole window as the pupil sees it, frame included, from the client's place.
whole() { # "x y w h" titled(1/0)
  local x y w h
  read -r x y w h <<<"$1"
  if [ "$2" = 1 ]; then
    echo $((x - border)) $((y - title)) $((w + 2 * border)) $((h + title + border))
  else
    echo "$x $y $w $h"
  fi
}
# Weston makes the frame window at 0,0 and moves it when the window's first picture arrives:
# waits up to 10 s for that.
placed() { # id what
  local fx fy
  for _ in $(seq 200); do
    read -r fx fy _ <<<"$(framewindow "$1")"
    [ "$fx $fy" != "0 0" ] && return 0
    sleep 0.05
  done
  fail "weston did not place $2 (its frame window stays at $(framewindow "$1"), the window at $(client "$1"))"
}
# Checks that the frame window is the one these figures describe (titled or not).
framed() { # id what titled
  local x y w h fx fy fw fh top=$shadow bottom=$shadow side=$shadow
  read -r x y w h <<<"$(client "$1")"
  read -r fx fy fw fh <<<"$(framewindow "$1")"
  [ "$3" = 1 ] && { top=$((shadow + title)) bottom=$((shadow + border)) side=$((shadow + border)); }
  [ "$fx $fy $fw $fh" = "$((x - side)) $((y - top)) $((w + 2 * side)) $((h + top + bottom))" ] ||
    fail "$2: weston's frame window is $fx,$fy ${fw}x$fh round $x,$y ${w}x$h, not its frame $([ "$3" = 1 ] && echo with || echo without) a title bar"
}
screen="0 0 1280 800"
# How far the centre of the first rectangle is from the second's (px, halves rounded away);
# with "check", more than 2 px fails.
centred() { # what "x y w h" "x y w h" of-what check|show
  local fx fy fw fh tx ty tw th dx dy
  read -r fx fy fw fh <<<"$2"
  read -r tx ty tw th <<<"$3"
  dx=$(((2 * fx + fw) - (2 * tx + tw))) dy=$(((2 * fy + fh) - (2 * ty + th)))
  awk -v what="$1" -v of="$4" -v dx="$dx" -v dy="$dy" -v how="$5" \
    'BEGIN { printf "wayland: | %-22s | %-12s | %+6.1f | %+6.1f | %s\n", what, of, dx / 2, dy / 2, how }'
  [ "$5" != check ] || { [ ${dx#-} -le 4 ] && [ ${dy#-} -le 4 ]; } || fail "$1 is off the centre of $4 by $dx/2, $dy/2 px"
}
# A window weston places itself: where it asked to be is checked, where the X server has it is
# only shown (for a popup, whose frame window weston never moves, not even where weston shows
# it).
asks_centred() { # id what titled "x y w h" of-what
  local x y w h ax ay
  read -r x y w h <<<"$(client "$1")"
  read -r ax ay <<<"$(asked "$1")"
  [ -n "$ax" ] || fail "$2 asked for no position"
  # The position asked for is the frame's corner, which is where weston puts it when it does.
  centred "$2 (asked)" "$ax $ay $((w + 2 * border * $3)) $((h + (title + border) * $3))" "$4" "$5" check
  local fx fy
  read -r fx fy _ <<<"$(framewindow "$1")"
  if [ "$fx $fy" = "0 0" ]; then
    # Weston's corner for a window that asked for nothing it kept (a request before mapping
    # turns into 32,32), or not moved at all (weston moves no frame window for a popup).
    say "$2: its frame window is at 0,0 on the X server"
  else
    centred "$2 (X server)" "$(whole "$x $y $w $h" "$3")" "$4" "$5" show
  fi
}

(cd "$build/out" && exec ./miretona) 2>"$work/start.err" &
app=$!
pids+=($app)
say "| window                 | centred on   |     dx |     dy |"
# The splash (249 x 97) shows for half a second: no title bar (weston reads only the Motif
# hints for that), centred on the screen.
splash=$(sized 249 97 4) || fail "no splash as an X window"
placed "$splash" "the splash"
splashat=$(client "$splash")
framed "$splash" "the splash" 0
centred "splash" "$splashat" "$screen" "screen" check
main=$(window "ミレトナ") || fail "no X window for the main window ($(cat "$work/start.err"))"
placed "$main" "the main window"
framed "$main" "the main window" 1
mainframe=$(whole "$(client "$main")" 1)
centred "main window" "$mainframe" "$screen" "screen" check

# Weston puts a transient window (a study window, a box, a popup) where its own placement
# likes, whatever the window asked for: the program must still ask for the centred place.
xdotool key space # 暗記練習 has the focus when the main window opens
practice=$(window "暗記練習") || fail "暗記練習 did not open (Space on its button)"
sleep 0.5
xprop -id "$practice" WM_TRANSIENT_FOR | grep -q "$(printf '%#x' "$main")" || fail "暗記練習 is not transient for the main window"
asks_centred "$practice" "暗記練習" 1 "$mainframe" "main window"
xdotool key Escape
gone "暗記練習" || fail "暗記練習 did not close (Esc)"

xdotool key Tab space
quiz=$(window "４ヒントクイズ") || fail "４ヒントクイズ did not open (Tab, Space)"
sleep 0.5
asks_centred "$quiz" "４ヒントクイズ" 1 "$mainframe" "main window"
# スタート and the four hints (each in the same place, Space again), then an answer.
for _ in 1 2 3 4 5; do xdotool key space; sleep 0.3; done
xdotool key Tab space
popup=$(sized 297 113) || fail "no popup after an answer"
quizframe=$(whole "$(client "$quiz")" 1) # where the quiz is now, whoever placed it
asks_centred "$popup" "popup" 0 "$quizframe" "quiz window"
gone_popup=0
for _ in $(seq 50); do xwininfo -id "$popup" >/dev/null 2>&1 || { gone_popup=1; break; }; sleep 0.1; done
[ "$gone_popup" = 1 ] || fail "the popup did not close by itself"
xdotool key Escape
gone "４ヒントクイズ" || fail "the quiz did not close (Esc)"

# The second copy's box has no owner, so weston puts it where its X window was made: the box
# must be made at its final size and place (a resize before mapping would turn into weston's
# corner, 32, 32).
(cd "$build/out" && exec ./miretona) 2>/dev/null &
copy=$!
pids+=($copy)
second=$(window "miretona") || fail "the second copy showed no box"
placed "$second" "the second copy's box"
framed "$second" "the second copy's box" 1
centred "second copy" "$(whole "$(client "$second")" 1)" "$screen" "screen" check
kill "$copy" "$app" 2>/dev/null || true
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
