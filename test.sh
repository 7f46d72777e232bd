#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite, the suite again under
# ASan and UBSan with a short fixed-seed run of each fuzzer over its saved inputs. Every stage
# runs even when one before it failed (a failure in the first suite does not hide what the
# sanitizers find); the summary at the end names the stages that failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
set -e
bash "$here/scripts/deps.sh" test
set +e
jobs=$(nproc)
failed=()
stage() { # name command...
  local name=$1; shift
  echo "=== $name"
  "$@" || { echo "=== $name: FAILED" >&2; failed+=("$name"); return 1; }
}

stage "format check" bash "$here/scripts/check-format.sh"

stage "configure" cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMIRETONA_WERROR=ON -DMIRETONA_BENCH=ON &&
  stage "build" cmake --build "$here/build" &&
  stage "tests" ctest --test-dir "$here/build" --output-on-failure -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$here/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
stage "sanitizer configure" cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DMIRETONA_WERROR=ON -DMIRETONA_SANITIZE=ON -DMIRETONA_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DMIRETONA_FUZZ=ON &&
  stage "sanitizer build" cmake --build "$here/build-asan" &&
  stage "sanitizer tests and fuzzers" ctest --test-dir "$here/build-asan" --output-on-failure -j "$jobs"

if [ ${#failed[@]} -gt 0 ]; then
  printf 'test.sh: FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "test.sh: all passed"
