#!/usr/bin/env bash
# The program under real window managers, each headless under its own Xvfb: every window the
# layout centres is centred as a whole window (title bar and border included) on what it
# centres on, read back from the X server; the windows without a maximise or minimise box
# cannot be maximised or minimised; only the main window is in the taskbar; a study window is
# modal, has the focus and closes with Alt+F4.
# Usage: tests/wm.sh [--scale F] [--dpi N] <build folder> <window manager>...
#   (openbox xfwm4 kwin_x11 mutter icewm)
#   --scale F   on a high-density screen as the toolkit's scale factor sets it (QT_SCALE_FACTOR)
#   --dpi N     on a high-density screen as the desktop sets it: Xft.dpi N in the X resources
#               (what xrdb writes), which the toolkit scales by N / 96
# A window manager that is not installed is reported and skipped; with none installed it fails.
set -euo pipefail
. "$(dirname "$0")/xvfb.sh"
. "$(dirname "$0")/xwindows.sh"
qtscale=1 dpi=""
while [ $# -gt 0 ]; do
  case $1 in
    --scale) qtscale=$2; export QT_SCALE_FACTOR=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    *) break ;;
  esac
done
# Every size and place the layout gives in its own pixels is this many pixels on the screen.
scale=$(awk -v f="$qtscale" -v d="${dpi:-96}" 'BEGIN { print f * d / 96 }')
build=$(cd "$1" && pwd)
shift
work=$(mktemp -d)
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
export LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
tolerance=2
failures=0
ran=0
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

say() { echo "wm: $*"; }
bad() { say "$wm: FAIL: $*"; failures=$((failures + 1)); }
# The whole window: the client and the frame the window manager says it drew around it.
frame() {
  local x y w h l=0 r=0 t=0 b=0 ext
  read -r x y w h <<<"$(client "$1")"
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ',')
  [ -n "$ext" ] && read -r l r t b <<<"$ext"
  echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}
states() { xprop -id "$1" _NET_WM_STATE 2>/dev/null; }
viewable() { xwininfo -id "$1" | grep -q "IsViewable"; }
workarea() {
  local a
  a=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.* = //p' | tr -d ',' | awk '{print $1, $2, $3, $4}')
  echo "${a:-0 0 1280 800}"
}
# Records how far the centre of the first rectangle is from the second's, in pixels (halves
# rounded away), and fails beyond the tolerance.
centred() { # what "x y w h" "x y w h" of what
  local what=$1 of=$4 fx fy fw fh tx ty tw th dx dy
  read -r fx fy fw fh <<<"$2"
  read -r tx ty tw th <<<"$3"
  dx=$(((2 * fx + fw) - (2 * tx + tw))) dy=$(((2 * fy + fh) - (2 * ty + th)))
  awk -v wm="$wm" -v what="$what" -v of="$of" -v dx="$dx" -v dy="$dy" \
    'BEGIN { printf "wm: | %-8s | %-14s | %-12s | %+5.1f | %+5.1f |\n", wm, what, of, dx / 2, dy / 2 }'
  [ ${dx#-} -le $((2 * tolerance)) ] && [ ${dy#-} -le $((2 * tolerance)) ] ||
    bad "$what is off the centre of $of by $dx/2, $dy/2 px"
}
skips_taskbar() { # id what [states already read]
  # One reading for both: the splash lives half a second, and on a busy machine a second
  # reading could find it gone.
  local s=${3-$(states "$1")}
  grep -q _NET_WM_STATE_SKIP_TASKBAR <<<"$s" || bad "$2 is in the taskbar"
  grep -q _NET_WM_STATE_SKIP_PAGER <<<"$s" || bad "$2 is in the pager"
}
settle() { sleep 0.3; } # the placement puts windows right within a moment of their mapping
px() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s + 0.5 }'; } # layout to screen
tw() { px $((($1 + 7) / 15)); } # twips to screen pixels
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }
refuses_maximise() { # id what
  local before after
  before=$(frame "$1")
  wmctrl -i -r "$1" -b add,maximized_vert,maximized_horz
  sleep 0.8
  after=$(frame "$1")
  states "$1" | grep -q MAXIMIZED && bad "$2 stays maximised"
  [ "$before" = "$after" ] || bad "$2 went from $before to $after on a maximise"
}
refuses_minimise() { # id what main-id
  xdotool windowminimize "$1" 2>/dev/null || true
  sleep 0.8
  viewable "$1" || bad "$2 stays minimised"
  viewable "$3" || bad "the main window stays hidden after $2 was minimised"
  states "$1" | grep -q HIDDEN && bad "$2 is hidden"
  return 0
}

start_wm() {
  case "$wm" in
    openbox) openbox --sm-disable ;;
    xfwm4) xfwm4 --compositor=off --sm-client-disable ;;
    kwin_x11) kwin_x11 --replace ;;
    mutter) mutter --x11 --replace --sm-disable ;;
    icewm) icewm --replace ;;
    *) return 1 ;;
  esac
}

probe() {
  local runtime=$work/$wm-runtime
  mkdir -m 700 "$runtime"
  export XDG_RUNTIME_DIR=$runtime HOME=$work/$wm-home XDG_CONFIG_HOME=$work/$wm-home/.config
  mkdir -p "$HOME"
  # The desktop's session bus, which KWin and mutter want.
  local bus
  bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -sd' ')
  export DBUS_SESSION_BUS_ADDRESS=${bus% *}
  pids+=("${bus##* }")
  start_wm >"$work/$wm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || { bad "did not start"; return; }
  sleep 1 # the window manager's first settings

  "$prefix/bin/miretona" 2>"$work/$wm.err" &
  local app=$!
  pids+=($app)
  local main practice quiz box popup second about splash area mainframe splashstates splashframe
  area=$(workarea)
  # The splash shows for half a second: its states and frame are read at once, then judged.
  splash=$(sized "$(tw 3735)" "$(tw 1455)") || bad "no splash"
  if [ -n "$splash" ]; then
    sleep 0.1
    splashstates=$(states "$splash")
    splashframe=$(frame "$splash")
    centred "splash" "$splashframe" "$area" "screen"
    skips_taskbar "$splash" "the splash" "$splashstates"
  fi
  main=$(window "ミレトナ") || { bad "the main window did not appear"; return; }
  settle
  mainframe=$(frame "$main")
  centred "main window" "$mainframe" "$area" "screen"
  states "$main" | grep -q SKIP_TASKBAR && bad "the main window is not in the taskbar"
  refuses_maximise "$main" "the main window"
  mainframe=$(frame "$main")
  local ix iy mw mh
  read -r ix iy mw mh <<<"$(client "$main")"
  local menu=$((mh - $(px 457)))

  click $((ix + $(tw 1027))) $((iy + menu + $(tw 6067)))
  practice=$(window "暗記練習") || { bad "the practice window did not open"; return; }
  settle
  centred "暗記練習" "$(frame "$practice")" "$mainframe" "main window"
  skips_taskbar "$practice" "暗記練習"
  states "$practice" | grep -q _NET_WM_STATE_MODAL || bad "暗記練習 is not modal"
  xprop -id "$practice" WM_TRANSIENT_FOR | grep -q "window id" || bad "暗記練習 has no owner"
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$practice" ] || bad "暗記練習 does not have the focus"
  refuses_maximise "$practice" "暗記練習"
  refuses_minimise "$practice" "暗記練習" "$main"
  xdotool windowactivate --sync "$practice" 2>/dev/null || true
  case "$wm" in
    kwin_x11 | mutter)
      # Their shortcuts come from the desktop's key service and settings, which this headless
      # run does not start: Alt+F4 is not bound here. What it would do is asked instead: the
      # window manager's own close (_NET_CLOSE_WINDOW), which it passes on to the window.
      say "$wm: Alt+F4 is not bound without the desktop's services; closed by the window manager's close request"
      wmctrl -i -c "$practice" ;;
    *) xdotool key alt+F4 ;;
  esac
  gone "暗記練習" || { bad "暗記練習 did not close"; xdotool key Escape; gone "暗記練習" || true; }

  click $((ix + $(tw 2707))) $((iy + menu + $(tw 6067)))
  quiz=$(window "４ヒントクイズ") || { bad "the quiz window did not open"; return; }
  settle
  local quizframe
  quizframe=$(frame "$quiz")
  centred "４ヒントクイズ" "$quizframe" "$mainframe" "main window"
  skips_taskbar "$quiz" "４ヒントクイズ"
  refuses_minimise "$quiz" "４ヒントクイズ" "$main"
  quizframe=$(frame "$quiz")
  local qx qy qw qh
  read -r qx qy qw qh <<<"$(client "$quiz")"
  local bx=$((qx + $(tw 5827))) by=$((qy + $(tw 3007)))
  for _ in 1 2 3 4 5; do click "$bx" "$by"; done # スタート and the four hints
  xdotool mousemove $((qx + $(tw 1087))) $((qy + $(tw 6067))) click 1 # 食塩水
  popup=$(sized "$(tw 4455)" "$(tw 1695)") || true
  if [ -n "$popup" ]; then
    sleep 0.15
    centred "popup" "$(frame "$popup")" "$quizframe" "quiz window"
    skips_taskbar "$popup" "the popup"
  else
    bad "no popup after an answer"
  fi
  sleep 1.5
  xdotool windowactivate --sync "$quiz" 2>/dev/null || true
  xdotool key Escape
  gone "４ヒントクイズ" || bad "戻る did not close the quiz"

  click $((ix + $(px 80))) $((iy + menu / 2))
  xdotool key Down Down Return
  about=$(window "バージョン情報") || { bad "the About window did not open"; return; }
  settle
  centred "About" "$(frame "$about")" "$mainframe" "main window"
  refuses_minimise "$about" "About" "$main"
  xdotool windowactivate --sync "$about" 2>/dev/null || true
  xdotool key Return
  gone "バージョン情報" || bad "the About window did not close"

  click $((ix + $(px 28))) $((iy + menu / 2))
  xdotool key Down Return
  box=$(window "終了") || { bad "no end confirmation"; return; }
  settle
  centred "終了" "$(frame "$box")" "$mainframe" "main window"
  skips_taskbar "$box" "the 終了 box"
  xdotool key Escape 2>/dev/null || true
  gone "終了" || { xdotool windowactivate --sync "$box" key n; gone "終了" || bad "the 終了 box did not close"; }

  "$prefix/bin/miretona" 2>/dev/null &
  local copy=$!
  pids+=($copy)
  second=$(window "miretona") || true
  if [ -n "$second" ]; then
    settle
    centred "second copy" "$(frame "$second")" "$area" "screen"
    xdotool windowactivate --sync "$second" key Return 2>/dev/null || true
  else
    bad "the second copy showed no message"
  fi
  kill "$copy" "$app" 2>/dev/null || true
  grep -q "Point size <= 0" "$work/$wm.err" && bad "a message box warned: $(grep -m1 'Point size' "$work/$wm.err")"
  ran=$((ran + 1))
}

[ "$scale" = 1 ] || say "on a screen of scale $scale (QT_SCALE_FACTOR ${QT_SCALE_FACTOR:-unset}, Xft.dpi ${dpi:-unset})"
say "| WM       | window         | centred on   |    dx |    dy |"
for wm in "$@"; do
  if ! command -v "$wm" >/dev/null; then
    say "$wm: not installed, skipped"
    continue
  fi
  xvfb_start || { bad "$xvfb_error"; continue; }
  pids+=($xvfb)
  # The X resources as xrdb leaves them, before the window manager and the program read them.
  [ -z "$dpi" ] || xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi"
  probe
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  pids=()
done
[ "$ran" -gt 0 ] || { say "FAIL: no window manager ran"; exit 1; }
[ "$failures" -eq 0 ] || { say "FAIL: $failures failures"; exit 1; }
say "all passed"
