#!/usr/bin/env bash
# `make test` looks for emscripten and mingw-w64 when its recipe runs,
# after deps: on a fresh machine deps installs them, and the browser and
# Windows builds are then built before the tests run, in the same make.
# Make runs the real Makefile here; everything it calls is a stand-in that
# writes down what it was asked.
set -u
src=${1:?usage: builds_found_after_deps.sh SOURCE_DIR}
# shellcheck source=../e2e/lib.bash
. "$src/tests/e2e/lib.bash"
need_tools make
make=$(command -v make)
unset MAKEFLAGS MFLAGS MAKELEVEL

stand_in() {
  printf '#!/bin/sh\n%s\n' "$2" >"$1"
  chmod +x "$1"
}

# $@: the compilers deps installs. Leaves make's calls in $work/log.
make_test() {
  work=$(e2e_scratch)
  mkdir -p "$work/tree/scripts" "$work/bin" "$work/tools"
  cp "$src/Makefile" "$work/tree/"
  # The only real tools on PATH: what the stand-ins need.
  for tool in sh cat chmod; do ln -s "$(command -v "$tool")" "$work/tools/"; done
  stand_in "$work/bin/cmake" "echo \"cmake \$*\" >>'$work/log'"
  for script in run-ctest windows-deps; do
    stand_in "$work/tree/scripts/$script" "echo \"$script \$*\" >>'$work/log'"
  done
  local install=":"
  for compiler in "$@"; do
    install="$install; printf '#!/bin/sh\\necho \"$compiler \$*\" >>%s\\n' '$work/log' >'$work/bin/$compiler'"
    install="$install; chmod +x '$work/bin/$compiler'"
  done
  stand_in "$work/tree/scripts/install-deps" "$install"
  (cd "$work/tree" && PATH="$work/bin:$work/tools" "$make" test >"$work/out" 2>&1)
}

# The line number of the first call matching $1, empty when there is none.
called() { grep -n -- "$1" "$work/log" | head -n 1 | cut -d: -f1; }
# $1 was called before the tests ran.
calledFirst() {
  local at tests
  at=$(called "$1") tests=$(called '^run-ctest build ')
  [ -n "$at" ] && [ -n "$tests" ] && [ "$at" -lt "$tests" ]
}

make_test emcmake x86_64-w64-mingw32-g++-posix || fail "make test with deps installing the compilers: $(cat "$work/out")"
calledFirst '^emcmake cmake -S \. -B build-web-cmake ' || fail "the browser build was not configured: $(cat "$work/log")"
calledFirst '^cmake --build build-web-cmake .*--target crawlers_web_tests' ||
  fail "the browser build's tests were not built before the tests ran: $(cat "$work/log")"
calledFirst '^cmake --build build-windows ' || fail "the Windows build was not built before the tests ran: $(cat "$work/log")"

make_test || fail "make test without the compilers: $(cat "$work/out")"
[ -z "$(called 'build-web-cmake\|build-windows')" ] || fail "without the compilers make test still built for them: $(cat "$work/log")"
[ -n "$(called '^run-ctest build ')" ] || fail "without the compilers the tests did not run: $(cat "$work/log")"

finish_checks "make test: the compilers looked for after deps"
