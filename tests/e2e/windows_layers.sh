#!/usr/bin/env bash
# The machine, runtime and app tests as mingw-w64 and its libraries build
# them (make windows), run under wine: every number the program computes,
# checked on that build too.
set -u
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
# shellcheck source=wine.bash
. "$(dirname "$0")/wine.bash"
for layer in machine runtime app; do
  test="$windows/tests/crawlers_${layer}_tests.exe"
  [ -f "$test" ] || { fail "no $test (make windows)"; continue; }
  wine_run "$test" --gtest_brief=1 || fail "the $layer tests on the Windows build"
done
finish_checks "the lower layers' tests pass on the Windows build"
