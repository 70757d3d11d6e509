#!/usr/bin/env bash
# clang-tidy with the checks in .clang-tidy over the production code (app/,
# compat/, host/, machine/, runtime/), each file as the build compiles it
# (BUILD/compile_commands.json), all processors at once at a low priority.
# Any finding fails.
#   tools/check_tidy.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(cd "${1:?usage: check_tidy.sh SOURCE_DIR BUILD_DIR}" && pwd)
build=$(cd "${2:?usage: check_tidy.sh SOURCE_DIR BUILD_DIR}" && pwd)
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure the build first"; exit 1; }
nice -n 10 run-clang-tidy -p "$build" -j "$(nproc)" -quiet "^$src/(app|compat|host|machine|runtime)/"
