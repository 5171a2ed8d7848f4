#!/usr/bin/env bash
# Fails, naming file and line, when a C++ file of the tree differs from the
# layout of .clang-format. Build folders (those holding a CMakeCache.txt)
# are not the tree's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
find "$root" \( -name .git -o -type d -exec test -e '{}/CMakeCache.txt' \; \) -prune -o \
  \( -name '*.cpp' -o -name '*.h' \) -type f -print0 | xargs -0 clang-format --dry-run -Werror
