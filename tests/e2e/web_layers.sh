#!/usr/bin/env bash
# The machine, runtime and app tests as the browser build's compiler and
# library build them (make web-tests), run by node: the stand-ins in compat/
# and every number the program computes, checked on that build too.
set -u
web=${CRAWLERS_WEB_DIR:-}
[ -n "$web" ] || { echo "skipped: no browser build for this build (sanitizers)"; exit 77; }
command -v emcc >/dev/null || { echo "skipped: emscripten is not installed"; exit 77; }
command -v node >/dev/null || { echo "skipped: node is not installed"; exit 77; }
failures=0
for layer in machine runtime app; do
  test="$web/node/tests/crawlers_${layer}_tests.js"
  [ -f "$test" ] || { echo "skipped: no $test (make web-tests)"; exit 77; }
  node --no-experimental-fetch "$test" --gtest_brief=1 || { echo "FAIL: the $layer tests on the browser build"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ]
