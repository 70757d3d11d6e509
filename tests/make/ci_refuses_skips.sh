#!/usr/bin/env bash
# scripts/run-ctest under CI=true fails a run in which a test skipped (exit
# 77 as the end-to-end scripts give, GTEST_SKIP as gtest_discover_tests
# reports it) and names it; elsewhere a skip leaves the run green.
set -u
src=${1:?usage: ci_refuses_skips.sh SOURCE_DIR}
# shellcheck source=../e2e/lib.bash
. "$src/tests/e2e/lib.bash"
need_tools cmake ctest c++ python3
work=$(e2e_scratch)

cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(skips CXX)
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
add_executable(skipping skipping.cpp)
target_link_libraries(skipping PRIVATE GTest::gtest GTest::gtest_main)
gtest_discover_tests(skipping)
add_test(NAME passes COMMAND true)
add_test(NAME exits_77 COMMAND sh -c "exit 77")
set_tests_properties(exits_77 PROPERTIES SKIP_RETURN_CODE 77)
CMAKE
cat >"$work/skipping.cpp" <<'CPP'
#include <gtest/gtest.h>
TEST(Planted, Skips) { GTEST_SKIP() << "planted"; }
CPP
cmake -S "$work" -B "$work/build" >"$work/cmake.log" 2>&1 && cmake --build "$work/build" >>"$work/cmake.log" 2>&1 ||
  fail_now "the planted suite did not build: $(cat "$work/cmake.log")"

# CI, a filter for ctest -R, the run's expected status, a test it names.
while IFS='|' read -r ci filter expected named; do
  env CI="$ci" "$src/scripts/run-ctest" "$work/build" -R "$filter" >"$work/out" 2>&1
  status=$?
  if [ "$expected" = fails ]; then
    [ "$status" -ne 0 ] || fail "CI=$ci -R '$filter': the run passed"
    grep -q "^  $named\$" "$work/out" || fail "CI=$ci -R '$filter': $named not named: $(cat "$work/out")"
  else
    [ "$status" -eq 0 ] || fail "CI=$ci -R '$filter': exit status $status: $(cat "$work/out")"
  fi
done <<'CASES'
true|exits_77|fails|exits_77
true|Planted|fails|Planted.Skips
true|.|fails|exits_77
true|passes|passes|
|.|passes|
false|.|passes|
CASES

finish_checks "CI refuses skipped tests"
