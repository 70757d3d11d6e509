#!/usr/bin/env bash
# The machine, runtime and app tests as the browser build's compiler and
# library build them (make web-tests), run by node: the stand-ins in compat/
# and every number the program computes, checked on that build too.
set -u
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
web=${CRAWLERS_WEB_DIR:-}
[ -n "$web" ] || skip_test "no browser build for this build (sanitizers)"
need_tools emcc node
for layer in machine runtime app; do
  test="$web/node/tests/crawlers_${layer}_tests.js"
  [ -f "$test" ] || skip_test "no $test (make web-tests)"
  node --no-experimental-fetch "$test" --gtest_brief=1 || fail "the $layer tests on the browser build"
done
finish_checks "the browser build's layer tests passed"
