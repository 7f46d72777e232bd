#!/usr/bin/env bash
# The built program heard through a real screen reader: Debian's Orca on a private X server with
# a window manager, a private session bus with the accessibility bus on it, and speech sent to
# ALSA's null device (without a sound card speech-dispatcher's default output never answers and
# Orca hangs after its first utterance). tests/orca_driver.py presses the keys as a hand does and
# reads what Orca would have said from its debug log.
# Usage: tests/orca.sh <build folder> [file for the transcript]
# Only one Orca per user can run, so two runs of this test never overlap (a lock), and the
# Orca this run starts is ended when it ends.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
transcript=${2:-$build/orca-transcript.txt}
for tool in orca openbox speech-dispatcher xdotool Xvfb; do
  command -v "$tool" >/dev/null || { echo "orca: FAIL: $tool is not installed (scripts/deps.sh test)" >&2; exit 1; }
done
exec {lock}>"/tmp/miretona-orca-test-$(id -u).lock"
flock -w 600 "$lock" || { echo "orca: FAIL: another Orca test kept the lock for 10 minutes" >&2; exit 1; }
# An Orca not started by this test (or one still ending) is waited for, then refused.
for _ in $(seq 120); do pgrep -u "$(id -u)" -x orca >/dev/null || break; sleep 1; done
if pgrep -u "$(id -u)" -x orca >/dev/null; then
  echo "orca: FAIL: an Orca of this user is already running; only one can run at a time" >&2
  exit 1
fi
work=$(mktemp -d)
export TMPDIR=$work XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$work/orca"
# Speech to nowhere: espeak-ng through ALSA's null device.
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'CONF'
LogLevel 1
DefaultModule espeak-ng
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
AudioOutputMethod "alsa"
AudioALSADevice "null"
Timeout 30
CONF
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$HOME/.asoundrc"
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=0

. "$here/xvfb.sh"
# The lock stays with this script alone: a daemon started below (speech-dispatcher) must not
# keep it after the run.
xvfb_start --close "$lock" || { echo "orca: FAIL: $xvfb_error" >&2; exit 1; }
cleanup() {
  # Orca starts speech-dispatcher itself, as a daemon of its own.
  speechd=$(cat "$XDG_RUNTIME_DIR/speech-dispatcher/pid/speech-dispatcher.pid" 2>/dev/null || true)
  [ -z "$speechd" ] || kill "$speechd" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  [ -n "${ORCA_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

dbus-run-session -- bash -euo pipefail -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  launcher=$!
  trap "kill \$wm \$launcher 2>/dev/null || true" EXIT
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
    sleep 0.05
  done
  /usr/bin/python3 "$1/orca_driver.py" "$0/out" "$2" "$3" "$1/orca_flushed.py" "${@:4}"
' "$build" "$here" "$transcript" "$work" "${@:3}" {lock}>&-
