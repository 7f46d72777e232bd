#!/usr/bin/env bash
# Start-up as whole processes under Xvfb, each paired in the same run with a baseline of ours:
#   process start to the splash's first frame      vs a bare Qt window      (goal <= 1.3x)
#   building and painting the main window          vs a plain main window   (goal <= 1.3x)
#   peak memory of the main window                 vs the plain main window (goal <= 1.25x)
# Usage: bench/startup.sh [build folder]   (needs hyperfine, /usr/bin/time, Xvfb, python3)
set -euo pipefail
build=${1:-build}
bin=$build/bench
for t in startup_probe startup_baseline; do
  [ -x "$bin/$t" ] || { echo "build the bench targets first: cmake --build $build"; exit 1; }
done
display=:$((50 + RANDOM % 40))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb
cd "$build/out" # the program's own folder, as when it really starts
n=$("$OLDPWD/$bin/startup_probe" count)
probe=$OLDPWD/$bin/startup_probe
base=$OLDPWD/$bin/startup_baseline

mean() { # command... -> mean seconds
  local json; json=$(mktemp)
  hyperfine -N --warmup 3 --runs 30 --export-json "$json" "$*" >/dev/null
  python3 -c "import json,sys;print(json.load(open(sys.argv[1]))['results'][0]['mean'])" "$json"
  rm -f "$json"
}
peak() { # command... -> max resident KiB over 5 runs
  local best=0 kb
  for _ in 1 2 3 4 5; do
    kb=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)
    [ "$kb" -gt "$best" ] && best=$kb
  done
  echo "$best"
}
ratio() { python3 -c "import sys;print('%.2f' % (float(sys.argv[1])/float(sys.argv[2])))" "$1" "$2"; }

s=$(mean "$probe splash"); b=$(mean "$base bare")
m=$(mean "$probe main"); pm=$(mean "$base main $n")
ms=$(peak "$probe" main); mb=$(peak "$base" main "$n")
printf 'widgets in the main window: %s\n' "$n"
printf 'splash first frame   %.1f ms  vs bare window       %.1f ms  ratio %s (goal <= 1.30)\n' \
  "$(python3 -c "print($s*1000)")" "$(python3 -c "print($b*1000)")" "$(ratio "$s" "$b")"
printf 'main window frame    %.1f ms  vs plain main window %.1f ms  ratio %s (goal <= 1.30)\n' \
  "$(python3 -c "print($m*1000)")" "$(python3 -c "print($pm*1000)")" "$(ratio "$m" "$pm")"
printf 'peak memory          %s KiB  vs plain main window %s KiB  ratio %s (goal <= 1.25)\n' \
  "$ms" "$mb" "$(ratio "$ms" "$mb")"
