#!/usr/bin/env bash
# Fails when a C++ file in the tree differs from what the committed .clang-format makes of it.
# Tables keep their alignment inside "// clang-format off" fences.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=0
while IFS= read -r f; do
  if ! clang-format --style=file "$f" | cmp -s - "$f"; then
    echo "not formatted: $f (run: clang-format -i $f)"
    bad=1
  fi
done < <(git ls-files '*.cpp' '*.h')
exit $bad
