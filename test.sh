#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite, the suite again under
# ASan and UBSan, and a short fixed-seed run of the loader fuzzer over its saved inputs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/scripts/deps.sh" test
bash "$here/scripts/check-format.sh"
jobs=$(nproc)

cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRETONA_WERROR=ON
cmake --build "$here/build"
ctest --test-dir "$here/build" --output-on-failure -j "$jobs"

cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRETONA_WERROR=ON \
  -DMIRETONA_SANITIZE=ON -DMIRETONA_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DMIRETONA_FUZZ=ON
cmake --build "$here/build-asan"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$here/build-asan" --output-on-failure -j "$jobs"
