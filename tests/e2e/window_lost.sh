#!/usr/bin/env bash
# The window taken away under a run: destroyed from outside (BadWindow), its
# connection cut, or the display server gone. Each ends the run in order with
# a message and status 255, the trace finished and saying so, instead of
# Xlib's message and status 1.
set -u
binary=$1
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
need_tools Xvfb xdotool xkill xclock
work=$(e2e_scratch)
program_pid=""
client_pid=""
e2e_kill_at_exit program_pid client_pid

# Waits for the program to end as $2 says, after $1 (for the messages).
ended() {
  local how=$1 expected=$2 status
  wait_for 10 process_gone "$program_pid" || { fail "$how: the program did not end"; return; }
  wait "$program_pid"; status=$?
  program_pid=""
  [ "$status" -eq 255 ] || fail "$how: exit code $status, not 255; $(head -c 300 "$work/err")"
  grep -q "crawlers: $expected" "$work/err" || fail "$how: no message '$expected': $(head -c 300 "$work/err")"
  grep -q "X Error\|X connection\|XIO" "$work/err" && fail "$how: Xlib's own message shown"
  tail -n 1 "$work/t.csv" 2>/dev/null | grep -q "^# ended: $expected after frame [0-9]*$" ||
    fail "$how: the trace was not finished: $(tail -n 1 "$work/t.csv" 2>/dev/null | head -c 80)"
}

# Runs the program in a window of its own and finds the window.
start_window() {
  rm -f "$work/t.csv"
  "$binary" --scale=1 --trace="$work/t.csv" 8 </dev/null >/dev/null 2>"$work/err" &
  program_pid=$!
  window=$(timeout 10 xdotool search --sync --pid "$program_pid" 2>/dev/null | head -n 1)
}

e2e_start_xvfb 1024x768x24
for case in "destroy:the window was destroyed from outside" "cut:the display server went away" \
  "server:the display server went away"; do
  how=${case%%:*}
  start_window
  [ -n "$window" ] || { fail "$how: no window"; continue; }
  case $how in
    destroy) xdotool windowclose "$window" ;;
    cut) xdotool windowkill "$window" ;;
    server) e2e_stop_xvfb ;;
  esac
  ended "$how" "${case#*:}"
done

# SDL holds a second connection of its own beside the window's, which its
# wait writes to, to wake itself, when an event comes: it cannot be handed
# the program's way of ending, so nothing may write to it. Cut it, then
# resize the window: the run goes on, and the server's end ends it as
# before. SDL opens it just after the window's, so its client is one of
# the next two (xdotool's may come between; it has gone by then), and no
# other client is on this server.
e2e_start_xvfb 1024x768x24
start_window
mask=0x1fffff  # the resource part of an id, at Xvfb's default of 256 clients
cut=0
for next in 0 1; do
  [ -n "$window" ] && xkill -id $(((window | mask) + 1 + next * (mask + 1))) >/dev/null 2>&1 && cut=1
done
if [ "$cut" = 1 ]; then
  for width in 700 800 640; do xdotool windowsize --sync "$window" "$width" 400; done
  kill -0 "$program_pid" 2>/dev/null || fail "second connection cut: the run ended with it"
else
  fail "second connection cut: no window ($window) or no client after it to cut"
fi
e2e_stop_xvfb
ended "second connection cut" "the display server went away"

# The screensaver's windows (the root window, another client's window by
# id) lose their server the same way: 255, the files finished, none left
# under a temporary name. Under --window-id, SDL's other connection may
# meet the dead server first: an event about the window the server takes
# down as it ends would wake SDL's own wait through it.
trace_landing() { find "$work" -maxdepth 1 -name '.t.csv.part-*' -size +0 | grep -q .; }
for how in root window-id; do
  e2e_start_xvfb 640x480x24
  args=(--root)
  if [ "$how" = window-id ]; then
    xclock -geometry 300x200 2>/dev/null &
    client_pid=$!
    window=$(timeout 10 xdotool search --sync --class xclock 2>/dev/null | head -n 1)
    [ -n "$window" ] || fail "window-id: no xclock window"
    args=(--window-id="$window")
  fi
  rm -f "$work"/t.csv "$work"/r.gif
  "$binary" "${args[@]}" --trace="$work/t.csv" --record="$work/r.gif" </dev/null >/dev/null 2>"$work/err" &
  program_pid=$!
  wait_for 10 trace_landing || fail "$how: no trace from the run"
  e2e_stop_xvfb
  ended "$how" "the display server went away"
  [ -s "$work/r.gif" ] || fail "$how: no recording"
  [ -z "$(find "$work" -name '.*.part-*' | head -n 1)" ] || fail "$how: temporary files left"
  if [ -n "$client_pid" ]; then
    kill "$client_pid" 2>/dev/null
    wait "$client_pid" 2>/dev/null
    client_pid=""
  fi
done

finish_checks "window lost: all checks passed"
