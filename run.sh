#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program from its output folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/scripts/deps.sh" run
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$here/build" --target miretona
cd "$here/build/out"
exec ./miretona
