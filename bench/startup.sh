#!/usr/bin/env bash
# Start-up and the study windows' first openings, as a user sees them (bench/startup.py says
# what is timed and against what). It starts a private X server (Xvfb) and, unless --no-bus is
# given, a private session bus, since a desktop has one: with no session bus every Qt program
# starting here spawns dbus-launch for itself, which the program and the baselines alike pay.
# Usage: bench/startup.sh [--build DIR] [--rounds N] [--cores 2] [--no-bus] [--json FILE]
#   --cores 2   runs the program, the baselines and the X server on two cores (taskset -c 0,1),
#               as on a small school machine
# Needs the bench targets built (cmake --build build), Xvfb, dbus-daemon and python3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
args=() cores="" bus=1
while [ $# -gt 0 ]; do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    --no-bus) bus=0; shift ;;
    *) args+=("$1"); shift ;;
  esac
done
build=build
for ((i = 0; i < ${#args[@]}; i++)); do [ "${args[i]}" != --build ] || build=${args[i + 1]:-build}; done
for t in framewatch startup_probe startup_baseline; do
  [ -x "$build/bench/$t" ] || {
    echo "startup.sh: $build/bench/$t is not built: build the benchmarks first (./test.sh, or" \
      "bash scripts/deps.sh test && cmake --build $build)" >&2
    exit 1
  }
done
prefix=()
if [ -n "$cores" ]; then
  prefix=(taskset -c "0-$((cores - 1))")
fi
private=$(mktemp -d)
export XDG_RUNTIME_DIR=$private TMPDIR=$private HOME=$private
export XDG_CONFIG_HOME=$private/config XDG_CACHE_HOME=$private/cache XDG_DATA_HOME=$private/data
unset SESSION_MANAGER
. "$here/../tests/xvfb.sh"
# No -noreset: the server starts afresh when its last client goes, as a session's does between
# the timed starts.
xvfb_start --reset --wait 10 --log "$private/xvfb.log" -- "${prefix[@]}" ||
  { echo "startup.sh: $xvfb_error" >&2; rm -rf "$private"; exit 1; }
bus_pid=""
cleanup() {
  kill -0 "$xvfb" 2>/dev/null || { echo "the X server ended early:"; tail -5 "$private/xvfb.log"; }
  kill "$xvfb" 2>/dev/null || true
  [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true
  rm -rf "$private"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb
if [ "$bus" = 1 ]; then
  dbus-daemon --session --nofork --print-address=3 3>"$private/bus" &
  bus_pid=$!
  for _ in $(seq 100); do [ -s "$private/bus" ] && break; sleep 0.1; done
  [ -s "$private/bus" ] || { echo "startup.sh: the session bus did not start within 10 s" >&2; exit 1; }
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$private/bus")
  export DBUS_SESSION_BUS_ADDRESS
  echo "session bus: a private one for this sitting"
else
  unset DBUS_SESSION_BUS_ADDRESS
  echo "session bus: none (every start spawns dbus-launch)"
fi
exec_prefix=${prefix[*]:-}
python3 "$here/startup.py" --prefix "$exec_prefix" "${args[@]}"
