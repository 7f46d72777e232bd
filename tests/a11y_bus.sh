#!/usr/bin/env bash
# The built program on the desktop's real accessibility bus, read as a screen reader reads it:
# a private X server, a private session bus with the accessibility bus on it, the program, and
# a client (pyatspi) that walks the main window's chart and the quiz's buttons. Then the
# in-process accessibility test again, this time with the bus up, so that its checks of the
# events the program sends run too.
# Usage: tests/a11y_bus.sh <build folder> [file for the shortened tree dumps]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
dump=${2:-$build/a11y-tree.txt}
work=$(mktemp -d)
export TMPDIR=$work XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"

. "$here/xvfb.sh"
xvfb_start || { echo "a11y: FAIL: $xvfb_error" >&2; exit 1; }
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb
# Qt speaks on the bus when the desktop says a reader is running; here nobody says so.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

dbus-run-session -- bash -euo pipefail -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  launcher=$!
  trap "kill \$launcher 2>/dev/null || true" EXIT
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
    sleep 0.05
  done
  echo "a11y: the program on the bus"
  (cd "$0/out" && exec ./miretona) &
  program=$!
  status=0
  /usr/bin/python3 "$1/a11y_client.py" "$2" || status=$?
  kill $program 2>/dev/null || true
  # Bounded: a program that does not end on the signal is killed rather than waited for.
  for _ in $(seq 50); do kill -0 $program 2>/dev/null || break; sleep 0.1; done
  kill -9 $program 2>/dev/null || true
  wait $program 2>/dev/null || true
  [ $status -eq 0 ] || exit $status
  echo "a11y: the in-process accessibility test with the bus up"
  out=$(cd "$0/tests" && ./test_access 2>&1) || { echo "$out"; exit 1; }
  if grep -q "^SKIP" <<<"$out"; then echo "$out" | grep -A1 "^SKIP"; echo "a11y: FAIL: checks skipped with the bus up" >&2; exit 1; fi
  echo "$out" | tail -n 2
  echo "a11y: the windows made ready for their first paints, unheard, with the bus up"
  for t in "test_practice preparedFirstOpeningReadsNothingAndLeavesNothing" \
           "test_quiz preparedFirstOpeningReadsNothingAndLeavesNothing" \
           "test_startup preparingTheMainWindowIsUnseenAndUnheard"; do
    out=$(cd "$0/tests" && ./$t 2>&1) || { echo "$out"; exit 1; }
    echo "$out" | tail -n 2
  done
' "$build" "$here" "$dump"
