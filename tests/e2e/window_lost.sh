#!/usr/bin/env bash
# The window taken away under a run: destroyed from outside (BadWindow), its
# connection cut, or the display server gone. Each ends the run in order with
# a message and status 255, the trace finished and saying so, instead of
# Xlib's message and status 1.
set -u
binary=$1
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
need_tools Xvfb xdotool
work=$(e2e_scratch)
program_pid=""
e2e_kill_at_exit program_pid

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
    server) e2e_stop_xvfb ;;
  esac
  wait_for 5 process_gone "$program_pid" || { fail "$how: the program did not end"; return; }
  wait "$program_pid"; status=$?
  program_pid=""
  [ "$status" -eq 255 ] || fail "$how: exit code $status, not 255; $(head -c 300 "$work/err")"
  grep -q "crawlers: $expected" "$work/err" || fail "$how: no message '$expected': $(head -c 300 "$work/err")"
  grep -q "X Error\|XIO" "$work/err" && fail "$how: Xlib's own message shown"
  tail -n 1 "$work/t.csv" 2>/dev/null | grep -q "^# ended: $expected after frame [0-9]*$" ||
    fail "$how: the trace was not finished: $(tail -n 1 "$work/t.csv" 2>/dev/null | head -c 80)"
}

e2e_start_xvfb 1024x768x24
lose destroy "the window was destroyed from outside"
lose cut "the display server went away"
lose server "the display server went away"

# The screensaver's root window loses its server the same way: 255, the
# files finished, none left under a temporary name.
trace_landing() { find "$work" -maxdepth 1 -name '.t.csv.part-*' -size +0 | grep -q .; }
e2e_start_xvfb 640x480x24
rm -f "$work"/t.csv "$work"/r.gif
"$binary" --root --trace="$work/t.csv" --record="$work/r.gif" </dev/null >/dev/null 2>"$work/err" &
program_pid=$!
wait_for 10 trace_landing || fail "root: no trace from the run"
e2e_stop_xvfb
wait_for 10 process_gone "$program_pid" || fail "root: the program did not end"
wait "$program_pid"; status=$?
program_pid=""
[ "$status" -eq 255 ] || fail "root: exit code $status, not 255; $(head -c 300 "$work/err")"
grep -q "crawlers: the display server went away" "$work/err" || fail "root: $(head -c 300 "$work/err")"
grep -q "X connection\|XIO" "$work/err" && fail "root: Xlib's own message shown"
tail -n 1 "$work/t.csv" 2>/dev/null | grep -q "^# ended: the display server went away after frame" ||
  fail "root: the trace was not finished"
[ -s "$work/r.gif" ] || fail "root: no recording"
[ -z "$(find "$work" -name '.*.part-*' | head -n 1)" ] || fail "root: temporary files left"

finish_checks "window lost: all checks passed"
