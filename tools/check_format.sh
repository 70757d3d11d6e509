#!/usr/bin/env bash
# Every C++ file in the tree is as clang-format (.clang-format) writes it.
#   tools/check_format.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: check_format.sh SOURCE_DIR}"
find app bench compat fuzz host machine runtime tests tools -name node_modules -prune -o \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0 | xargs -0 clang-format --dry-run --Werror
