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
done < <(if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files '*.cpp' '*.h'
else # an unpacked copy of the tree, not a checkout
  find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort
fi)
exit $bad
