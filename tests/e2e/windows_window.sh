#!/usr/bin/env bash
# crawlers.exe's window under wine in a private Xvfb: the crawlers show in
# the palette's colours at 640 x 480 (4:3), a key ends the run and leaves
# the screenshot, Alt+Enter makes it full screen; each --scaling shows a
# still picture as the Linux window does, pixel for pixel; and Pause is
# STOP: it ends a run that CTRL+S paused, where any other key is swallowed
# by the pause.
set -u
native=${1:?usage: windows_window.sh path/to/crawlers}  # the Linux window to compare with
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
# shellcheck source=wine.bash
. "$(dirname "$0")/wine.bash"
need_tools Xvfb xdotool xwd xwininfo convert identify compare
e2e_start_xvfb 1280x1024x24
work=$(e2e_scratch)
program_pid=""
e2e_kill_at_exit program_pid

find_window() { window=$(xdotool search --name '^crawlers$' 2>/dev/null | head -n 1); [ -n "$window" ]; }
# Starts crawlers.exe in the background; sets program_pid and window.
start() {
  wine_run "$windows/crawlers.exe" "$@" </dev/null >"$work/out" 2>"$work/err" &
  program_pid=$!
  wait_for 30 find_window || fail_now "no window for: $*: $(cat "$work/err")"
}

colours() {
  xwd -id "$window" -silent 2>/dev/null | convert xwd:- -unique-colors txt:- 2>/dev/null |
    grep -o '#[0-9A-F]\{6\}' | grep -v '#000000' | sort -u
}
shows_colours() { [ "$(colours | grep -c .)" -ge "$1" ]; }
palette='#0000FF #00FF00 #00FFFF #FF0000 #FF00FF #FFFF00 #FFFFFF #777777 #0000AA #00AA00 #00AAAA #AA0000 #AA00AA #AAAA00 #AAAAAA'

press_keys() {
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  xdotool key --delay 100 "$@"
}

# Waits for the program to end; checks its exit status.
finish() {
  wait_for 20 process_gone "$program_pid" || fail_now "crawlers.exe did not end: $(cat "$work/err")"
  wait "$program_pid"
  local status=$?
  program_pid=""
  [ "$status" -eq "$1" ] || fail "exit status $status, not $1: $(cat "$work/err")"
}

size() { xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

# 1. Eight crawlers in the palette's colours, 4:3 (rows 1.2 times: nearest
# neighbour, which mixes no two); a key ends the run.
start --scale=1 --scaling=nearest --screenshot="$work/shot.png" 8
wait_for 20 shows_colours 3 || fail_now "no crawlers shown; colours: $(colours | tr '\n' ' ')"
for c in $(colours); do
  case " $palette " in *" $c "*) ;; *) fail "a colour outside the palette: $c" ;; esac
done
[ "$(size)" = 640x480 ] || fail "the window is $(size), not 640x480"
press_keys Alt+Return
is_full() { [ "$(size)" = 1280x1024 ]; }
wait_for 10 is_full || fail "Alt+Enter: the window is $(size), not the screen's 1280x1024"
press_keys a
finish 0
[ "$(identify -format '%wx%h' "$work/shot.png" 2>/dev/null)" = 640x400 ] || fail "no 640x400 screenshot"
[ -s "$work/out" ] && fail "standard output: $(head -c 200 "$work/out")"

# 2. A still picture, a bad count's report waiting for a key, at 640 x 480:
# what the Linux window shows with the same --scaling, pixel for pixel.
# Sharp (the default) mixes the white text with the black across the edges
# of the rows 1.2 times as tall; integer (640 x 400, letterboxed) and
# nearest show only the two. Standard output to /dev/null counts as the
# console, so the prompt waits.
grab() { xwd -id "$window" -silent 2>/dev/null | convert xwd:- "$1" 2>/dev/null; }
# Grabs the window into $1 until two grabs in a row are the same.
grab_still() {
  grab "$work/before.png"
  grab "$1" && [ "$(compare -metric AE "$work/before.png" "$1" null: 2>&1)" = 0 ] && colours | grep -q '#FFFFFF'
}
for scaling in "" integer nearest; do
  option=${scaling:+--scaling=$scaling}
  name=${scaling:-sharp}
  # shellcheck disable=SC2086
  "$native" --scale=1 $option 728 </dev/null >/dev/null 2>"$work/err" &
  program_pid=$!
  window=$(timeout 10 xdotool search --sync --pid "$program_pid" 2>/dev/null | head -n 1)
  [ -n "$window" ] || fail_now "$name: no Linux window: $(cat "$work/err")"
  wait_for 10 grab_still "$work/linux.png" || fail_now "$name: the Linux window shows no still report"
  kill -TERM "$program_pid"
  finish 143
  # shellcheck disable=SC2086
  wine_run "$windows/crawlers.exe" --scale=1 $option 728 </dev/null >/dev/null 2>"$work/err" &
  program_pid=$!
  wait_for 30 find_window || fail_now "$name: no window: $(cat "$work/err")"
  same_as_linux() { grab "$work/windows.png" && [ "$(compare -metric AE "$work/linux.png" "$work/windows.png" null: 2>&1)" = 0 ]; }
  wait_for 10 same_as_linux ||
    fail "$name: $(compare -metric AE "$work/linux.png" "$work/windows.png" null: 2>&1) pixels differ from the Linux window's"
  mixed=$(colours | grep -vc '#FFFFFF')
  case $name:$mixed in
    sharp:0) fail "sharp: no pixel mixes white and black" ;;
    sharp:*) ;;
    *:0) ;;
    *) fail "$name: colours besides white and black: $(colours | tr '\n' ' ')" ;;
  esac
  press_keys a
  finish 0
done

# 3. Pause is STOP: after CTRL+S a key only ends the pause; STOP ends the run.
start --scale=1 --trace="$work/stop.csv" 8
wait_for 20 shows_colours 3 || fail_now "no crawlers shown"
press_keys ctrl+s a ctrl+s
wait_for 2 process_gone "$program_pid" && fail "a key after CTRL+S ended the run"
press_keys Pause
finish 0
tail -n 1 "$work/stop.csv" | grep -q '^# ended: normal end after frame [0-9]*$' ||
  fail "the trace's last line is $(tail -n 1 "$work/stop.csv" | head -c 80)"

finish_checks "crawlers.exe's window works under wine"
