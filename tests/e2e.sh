#!/usr/bin/env bash
# End to end, as a pupil would use the installed program: under Xvfb, with clicks at the
# designed positions (xdotool) and screenshots read back by pixel colour.
# Usage: tests/e2e.sh <build folder> [folder for the screenshots]
set -euo pipefail
# xdotool matches titles in the character type's encoding, so the run takes a UTF-8 one
# whatever the machine has (a fresh system has no locale at all).
export LC_ALL=C.UTF-8
unset LANGUAGE
build=$(cd "$1" && pwd)
shots=${2:-$build/e2e-shots}
mkdir -p "$shots"
work=$(mktemp -d)
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

. "$(dirname "$0")/xvfb.sh"
. "$(dirname "$0")/xwindows.sh"
xvfb_start || { echo "e2e: FAIL: $xvfb_error" >&2; exit 1; }
display=$DISPLAY
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

fail() { echo "e2e: FAIL: $*" >&2; import -window root "$shots/failure.png" 2>/dev/null || true; exit 1; }
step() { echo "e2e: $*"; }
shot() { import -window root "$work/now.png"; }
keep() { cp "$work/now.png" "$shots/$1.png"; }
# Colour at a screen point of the last screenshot, as #RRGGBB.
pixel() {
  convert "$work/now.png" -format "%[hex:p{$1,$2}]" info: | cut -c1-6 | sed 's/^/#/'
}
expect_pixel() { # x y colour what
  local got; got=$(pixel "$1" "$2")
  [ "${got^^}" = "${3^^}" ] || fail "$4: pixel at $1,$2 is $got, expected $3"
}
# Waits for a window with this exact title and prints "id x y width height".
window_at() {
  local id
  id=$(window "$1") || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  echo "$id $X $Y $WIDTH $HEIGHT"
}
# ended PID [SECONDS]: waits up to SECONDS (5) for the process to end, and returns its status;
# 124 when it still runs, so that no step waits for ever on a program that hangs.
ended() {
  for _ in $(seq $((${2:-5} * 10))); do
    kill -0 "$1" 2>/dev/null || { wait "$1" && return 0 || return $?; }
    sleep 0.1
  done
  return 124
}
tw() { echo $(( ($1 + 7) / 15 )); } # twips to pixels
# A constant of the program's, read from the header that defines it.
src=$(cd "$(dirname "$0")/.." && pwd)
constant() {
  local v
  v=$(sed -n "s/.*\b$1 = \([0-9]*\)[,;].*/\1/p" "$src/$2" | head -n 1)
  [ -n "$v" ] || fail "no $1 in $2"
  echo "$v"
}
inside_w=$(tw "$(constant kInsideWidth app/mainwindow.h)")
inside_h=$(tw "$(constant kInsideHeight app/mainwindow.h)")
atari_ms=$(constant kAtariMs quiz/popup.h)
hazure_ms=$(constant kHazureMs quiz/popup.h)
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.25; }

step "start"
"$prefix/bin/miretona" 2>"$work/start.err" &
pids+=($!)
if ! main=$(window_at "ミレトナ"); then
  # Seen twice in many runs, only in the first run after a fresh build with the whole suite
  # beside it: Qt found no server although Xvfb had said it was ready. The program then says
  # so and ends with 1, which is what it must do without a display; that start is retried once,
  # and said so, rather than failing the run on the test server's account.
  ended "${pids[-1]}" && rc=0 || rc=$?
  [ "$rc" -ne 124 ] || fail "no window titled ミレトナ appeared, and the program still runs: $(cat "$work/start.err")"
  grep -q 'ディスプレイ' "$work/start.err" && [ "$rc" -eq 1 ] || fail "the main window did not appear"
  step "start again: the first start met no display ($(cat "$work/start.err"))"
  "$prefix/bin/miretona" &
  pids+=($!)
  main=$(window_at "ミレトナ") || fail "the main window did not appear"
fi
read -r mid mx my mw mh <<<"$main"
[ "$mw" -eq "$inside_w" ] || fail "main window is $mw pixels wide, expected $inside_w"
menu=$((mh - inside_h))
ix=$mx iy=$((my + menu)) # the inside, below the menu bar
sleep 0.5
shot; keep main
step "chart visible"
fx=$((ix + $(tw 120))) fy=$((iy + $(tw 120))) # Frame1
expect_pixel $((fx + $(tw 8040))) $((fy + $(tw 5000))) "#FFC080" "flame colour of limewater"
expect_pixel $((fx + $(tw 4900))) $((fy + $(tw 2300))) "#FFC0C0" "litmus of the acids"
expect_pixel $((fx + $(tw 1000))) $((fy + $(tw 400))) "#E0E0E0" "header row"

step "practice: choose, reveal, Esc"
click $((ix + $(tw 1027))) $((iy + $(tw 6067)))
practice=$(window_at "暗記練習") || fail "the practice window did not open"
read -r pid px py pw ph <<<"$practice"
shot
expect_pixel $((px + $(tw 6000))) $((py + $(tw 1760))) "#C0C0FF" "cover before the first choice"
click $((px + $(tw 1027))) $((py + $(tw 1627))) # 食塩水
shot
expect_pixel $((px + $(tw 11300))) $((py + $(tw 1700))) "#E0E0E0" "mask of row 2 after a choice"
click $((px + $(tw 5047))) $((py + $(tw 1807))) # → of row 2
shot; keep practice
expect_pixel $((px + $(tw 11300))) $((py + $(tw 1700))) "#FFFFFF" "row 2 revealed"
expect_pixel $((px + $(tw 11300))) $((py + $(tw 2180))) "#E0E0E0" "row 3 still masked"
xdotool key Escape
gone "暗記練習" || fail "Esc did not close the practice window"

step "quiz: start, hints, an answer and its popup"
click $((ix + $(tw 2707))) $((iy + $(tw 6067)))
quiz=$(window_at "４ヒントクイズ") || fail "the quiz window did not open"
read -r qid qx qy qw qh <<<"$quiz"
button_x=$((qx + $(tw 5827))) button_y=$((qy + $(tw 3007)))
click "$button_x" "$button_y" # スタート
click "$button_x" "$button_y" # 第１ヒント
shot
expect_pixel $((qx + $(tw 400))) $((qy + $(tw 5450))) "#8080FF" "banner of hint 1"
for _ in 2 3 4; do click "$button_x" "$button_y"; done
shot; keep quiz
# After the fourth hint every answer may be tried: the first popup is wrong or right.
click $((qx + $(tw 1087))) $((qy + $(tw 6067))) # 食塩水
shot
popup=$(pixel $((qx + qw / 2 + 135)) $((qy + qh / 2 - 48))) # the popup's background, clear of its texts
case "${popup^^}" in
  "#FF8080") keep atari; wait_ms=$atari_ms ;;
  "#8080FF") keep hazure; wait_ms=$hazure_ms ;;
  *) fail "no feedback popup over the quiz (centre is $popup)" ;;
esac
pause=$((wait_ms + 600))
sleep "$(printf '%d.%03d' $((pause / 1000)) $((pause % 1000)))"
shot
[ "$(pixel $((qx + qw / 2 + 135)) $((qy + qh / 2 - 48)))" != "$popup" ] || fail "the popup did not close on time"
xdotool key Escape
gone "４ヒントクイズ" || fail "戻る did not close the quiz"

step "About"
click $((ix + 80)) $((my + menu / 2))
xdotool key Down Down Return
about=$(window_at "バージョン情報") || fail "the About window did not open"
read -r aid ax ay aw ah <<<"$about"
sleep 0.3
shot; keep about
click $((ax + $(tw 1867))) $((ay + $(tw 2227)))
gone "バージョン情報" || fail "OK did not close the About window"

step "a second copy is refused while the first runs"
"$prefix/bin/miretona" &
second=$!
box=$(window_at "miretona") || fail "the second copy showed no message"
sleep 0.3
shot; keep second-copy
read -r bid _ <<<"$box"
xdotool key Return
for _ in $(seq 50); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$second" 2>/dev/null || fail "the second copy did not end"
kill -0 "${pids[0]}" || fail "the first copy ended too"

step "end confirmation, Yes"
click $((ix + 28)) $((my + menu / 2))
xdotool key Down Return
confirm=$(window_at "終了") || fail "no end confirmation"
sleep 0.3
shot; keep end
read -r cid _ <<<"$confirm"
xdotool key Return
for _ in $(seq 50); do kill -0 "${pids[0]}" 2>/dev/null || break; sleep 0.1; done
! kill -0 "${pids[0]}" 2>/dev/null || fail "Yes did not end the program"

step "the title with no locale at all, as on a fresh system"
env -u LANG -u LANGUAGE LC_ALL=C "$prefix/bin/miretona" 2>"$work/c.err" &
pids+=($!)
bare=$(window_at "ミレトナ") || fail "with no locale, no window titled ミレトナ appeared: $(cat "$work/c.err")"
read -r cid _ <<<"$bare"
xprop -id "$cid" WM_NAME _NET_WM_NAME | grep -q '^_NET_WM_NAME(UTF8_STRING) = "ミレトナ"$' ||
  fail "with no locale, the window's UTF-8 title is not ミレトナ: $(xprop -id "$cid" WM_NAME _NET_WM_NAME)"
kill "${pids[-1]}"
ended "${pids[-1]}" || true
step "all passed"
