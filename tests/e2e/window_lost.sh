#!/usr/bin/env bash
# The window taken away under a run: destroyed from outside (BadWindow), its
# connection cut, or the display server gone. Each ends the run in order with
# a message and status 255, the trace finished and saying so, instead of
# Xlib's message and status 1.
set -u
binary=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../support/xvfb.sh
. "$(dirname "$0")/../support/xvfb.sh"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs the program until its window shows, does $1 to it, and checks the end.
lose() {
  local how=$1 expected=$2 window status
  rm -f "$work/t.csv"
  "$binary" --scale=1 --trace="$work/t.csv" 8 </dev/null >/dev/null 2>"$work/err" &
  program_pid=$!
  window=$(timeout 10 xdotool search --sync --pid "$program_pid" 2>/dev/null | head -n 1)
  [ -n "$window" ] || { fail "$how: no window"; return; }
  case $how in
    destroy) xdotool windowclose "$window" ;;
    cut) xdotool windowkill "$window" ;;
    server) kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null; xvfb_pid="" ;;
  esac
  for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$program_pid" 2>/dev/null && { fail "$how: the program did not end"; return; }
  wait "$program_pid"; status=$?
  program_pid=""
  [ "$status" -eq 255 ] || fail "$how: exit code $status, not 255; $(head -c 300 "$work/err")"
  grep -q "crawlers: $expected" "$work/err" || fail "$how: no message '$expected': $(head -c 300 "$work/err")"
  grep -q "X Error\|XIO" "$work/err" && fail "$how: Xlib's own message shown"
  tail -n 1 "$work/t.csv" 2>/dev/null | grep -q "^# ended: $expected after frame [0-9]*$" ||
    fail "$how: the trace was not finished: $(tail -n 1 "$work/t.csv" 2>/dev/null | head -c 80)"
}

start_xvfb 1024x768x24
lose destroy "the window was destroyed from outside"
lose cut "the display server went away"
lose server "the display server went away"

[ "$failures" -eq 0 ] && echo "window lost: all checks passed"
exit $((failures > 0))
