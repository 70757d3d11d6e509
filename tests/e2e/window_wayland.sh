#!/usr/bin/env bash
# The window on a real Wayland compositor with no X for the program: weston
# with its X11 backend inside a private Xvfb, the program started with
# DISPLAY unset and WAYLAND_DISPLAY naming weston's socket. The crawlers
# show in weston's window, a key ends the run with 0 and nothing on stderr,
# and a full-screen start (--fullscreen) shows them too, ended by F12
# (STOP).
set -u
binary=$1
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
need_tools Xvfb weston xdotool xwd convert
# Under the sanitizers: Mesa's EGL and libdecor, which SDL loads for Wayland
# only, leak at exit, partly from modules already unloaded that no
# suppression can name. The program's own leaks are checked by the X11
# window tests, which run the same code.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"; fi

work=$(e2e_scratch)
runtime=$(e2e_scratch)
chmod 700 "$runtime"
weston_pid=""
program_pid=""
e2e_kill_at_exit program_pid weston_pid
e2e_start_xvfb 1600x1200x24

socket=crawlers-wayland-$$
XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman --no-config --socket="$socket" \
  --width=1400 --height=1000 >"$work/weston.log" 2>&1 &
weston_pid=$!
socket_ready() { process_gone "$weston_pid" && return 1; [ -S "$runtime/$socket" ]; }
wait_for 20 socket_ready || fail_now "weston did not start: $(cat "$work/weston.log")"
compositor=""
# Its window has no _NET_WM_PID; it has a class of its own.
find_compositor() {
  compositor=$(xdotool search --class "Weston Compositor" 2>/dev/null | head -n 1) && [ -n "$compositor" ]
}
wait_for 20 find_compositor || fail_now "no X window for weston"

# The machine's colours that are not grey in weston's window (its own
# background, panel and title bars are greys): channels of 17 levels.
lit_colours() {
  xwd -id "$compositor" -silent | convert xwd:- -unique-colors -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk '$1 % 17 == 0 && $2 % 17 == 0 && $3 % 17 == 0 && !($1 == $2 && $2 == $3) { n++ } END { print n + 0 }'
}

start() {
  env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" \
    "$binary" --display=window --clock=12:00:00.00 "$@" </dev/null >/dev/null 2>"$work/err" &
  program_pid=$!
}

# Waits for the program to end with status $1 and a clean stderr.
finish() {
  local status=0
  wait_for 20 process_gone "$program_pid" || fail "the run did not end: $2"
  wait "$program_pid" 2>/dev/null || status=$?
  program_pid=""
  [ "$status" -eq "$1" ] || fail "$2: exit status $status, not $1: $(cat "$work/err")"
  [ -s "$work/err" ] && fail "$2: stderr not clean: $(cat "$work/err")"
}

# Keys go to weston's X window, which hands them to the focused surface: the
# pointer comes into the program's surface first, or the key can be lost.
key() {
  xdotool mousemove --window "$compositor" 5 5 mousemove --window "$compositor" 700 500
  xdotool windowfocus --sync "$compositor" 2>/dev/null || xdotool windowfocus "$compositor"
  xdotool key "$1"
}

# Crawlers of at least four colours.
drawn() { process_gone "$program_pid" && return 1; [ "$(lit_colours)" -ge 4 ]; }

start 8
wait_for 30 drawn || fail "no crawlers in weston's window ($(lit_colours) colours): $(cat "$work/err")"
key a
finish 0 "a key in the window"

start --fullscreen 8
wait_for 30 drawn || fail "no crawlers in full screen: $(cat "$work/err")"
key F12
finish 0 "F12 (STOP) in full screen"

finish_checks "wayland: all checks passed"
