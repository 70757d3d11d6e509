#!/usr/bin/env bash
# The screensaver and --repeat. Headless: the time limit starts a new run
# at the time the last one ended (the same run as one started there on its
# own), a key or STOP ends the whole sequence. Under a private Xvfb, in a
# window made the way xscreensaver makes one: XSCREENSAVER_WINDOW and --root
# draw the crawlers in it, letterboxed, following its size; keys go
# unheeded; SIGTERM ends it at once; a window taken away ends it in order.
set -u
bin=${1:?usage: screensaver.sh path/to/crawlers}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.bash
. "$here/lib.bash"
work=$(e2e_scratch)
program_pid=""
window_pid=""
daemon_pid=""
e2e_kill_at_exit program_pid window_pid daemon_pid

# ---- Headless --repeat -------------------------------------------------
headless() { "$bin" --display=headless "$@" </dev/null; }

# No key in the first run: its time limit starts a second; the key at 190
# emulated seconds (ten into the second run) ends the sequence.
headless --clock=12:00:00 --repeat --keys=@190:a --trace="$work/r.csv" >/dev/null || fail "repeat run exit code $?"
grep '^# run' "$work/r.csv" >"$work/runs"
[ "$(wc -l <"$work/runs")" -eq 1 ] || fail "not exactly two runs: $(cat "$work/runs")"
start=$(sed -n 's/^# run 2 at \([0-9:.]*\)$/\1/p' "$work/runs")
[ "$(grep -c '^place,0,' "$work/r.csv")" -eq 2 ] || fail "the second run did not write its placement"
# The second run is the run that starts at that time on its own.
sed -n '/^# run 2/,$p' "$work/r.csv" | grep -v '^#' >"$work/second"
headless --clock="$start" --keys=100:STOP --trace="$work/alone.csv" >/dev/null
grep -v '^#' "$work/alone.csv" >"$work/alone"
head -n "$(wc -l <"$work/alone")" "$work/second" | cmp -s - "$work/alone" ||
  fail "the second run is not the run started at $start on its own"
grep '^place,' "$work/r.csv" >"$work/places"
cmp -s <(head -n 9 "$work/places") <(tail -n 9 "$work/places") && fail "the second run placed the crawlers as the first did"

# A key or STOP in the first run ends it all; so does STOP in a later one.
while IFS='|' read -r keys; do
  headless --clock=12:00:00 --repeat --keys="$keys" --trace="$work/k.csv" >/dev/null || fail "--keys=$keys: exit $?"
  runs=$(grep -c '^place,0,' "$work/k.csv")
  want=1
  case $keys in @*) want=2 ;; esac
  [ "$runs" -eq "$want" ] || fail "--keys=$keys: $runs runs, not $want"
done <<'CASES'
50:a
50:STOP
@185:STOP
CASES

# Options the screensaver cannot go with, and a broken XSCREENSAVER_WINDOW.
while IFS='|' read -r env args; do
  # shellcheck disable=SC2086
  env $env "$bin" $args </dev/null >/dev/null 2>"$work/err"
  rc=$?
  [ "$rc" -eq 2 ] || fail "'$env $args' exit code $rc, not 2"
  grep -q '^crawlers: ' "$work/err" || fail "'$env $args' says nothing"
done <<'CASES'
XSCREENSAVER_WINDOW=0|--root
XSCREENSAVER_WINDOW=window|
A=1|--root --display=headless
A=1|--window-id=0x1F --display=terminal
A=1|--window-id=0
A=1|--window-id=0x
A=1|--window-id=12ab
A=1|--window-id=0x100000000
CASES
# Asked for a headless run, xscreensaver's variable is not for it.
XSCREENSAVER_WINDOW=0x1234 headless --keys=1:a >/dev/null || fail "XSCREENSAVER_WINDOW disturbed a headless run"

# ---- Under Xvfb ----------------------------------------------------------
for tool in Xvfb xwd convert xdotool python3; do
  command -v "$tool" >/dev/null && continue
  skip_part "the window part: $tool is not installed"
  [ "$failures" -eq 0 ] && exit 77
  exit 1
done
e2e_start_xvfb 800x600x24
unset XSCREENSAVER_WINDOW

# A grey window of $1 x $2 as xscreensaver makes one; sets window, window_pid.
make_window() {
  : >"$work/id"
  python3 "$here/../support/x_window.py" "$1" "$2" >"$work/id" &
  window_pid=$!
  windowMade() { window=$(cat "$work/id"); [ -n "$window" ]; }
  wait_for 5 windowMade || fail_now "no window to draw in"
}

# Starts the program in the background: an environment setting, then arguments.
start() {
  env "$1" "$bin" "${@:2}" 40 </dev/null >/dev/null 2>"$work/err" &
  program_pid=$!
}

# The distinct colours of window $1 ("root" for the root window), or of the
# part $2 of it (a geometry), one "#RRGGBB" a line.
colours() {
  if [ "$1" = root ]; then xwd -root -silent; else xwd -id "$1" -silent; fi |
    convert xwd:- ${2:+-crop "$2"} -unique-colors txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | sort -u
}

# Waits until the command succeeds: a look at the window takes a while.
wait_until() { wait_for 15 "$@"; }
shows_crawlers() { [ "$(colours "$1" | grep -cv '#000000')" -ge 3 ]; }
only_black() { [ "$(colours "$1" "$2")" = '#000000' ]; }
program_gone() { ! kill -0 "$program_pid" 2>/dev/null; }

# Waits (at most two seconds) for the program to end; checks its exit code.
finish() {
  local expected=$1 what=$2 status
  wait_for 2 program_gone
  program_gone || { fail "$what: still running"; kill -KILL "$program_pid"; }
  wait "$program_pid"
  status=$?
  program_pid=""
  [ "$status" -eq "$expected" ] || fail "$what: exit code $status, not $expected ($(cat "$work/err"))"
}

# 1. xscreensaver's window, 500 x 200: the picture 267 x 200 in the middle,
#    black bars beside it (no grey of the window's own left).
make_window 500 200
start XSCREENSAVER_WINDOW="$window"
wait_until shows_crawlers "$window" || fail "no crawlers in XSCREENSAVER_WINDOW"
only_black "$window" 110x200+0+0 || fail "the left bar is not black: $(colours "$window" 110x200+0+0)"
only_black "$window" 110x200+390+0 || fail "the right bar is not black"

# 2. Keys are not the screensaver's: after one, the crawlers go on moving.
xdotool windowfocus "$window" 2>/dev/null
xdotool key a
xwd -id "$window" -silent >"$work/before.xwd"
moved() { xwd -id "$window" -silent | cmp -s - "$work/before.xwd"; [ $? -eq 1 ]; }
wait_until moved || fail "the picture stopped after a key"
program_gone && fail "a key ended the screensaver"

# 3. The window grows taller than wide: the picture is drawn again, whole,
#    300 x 225 between black bars above and below.
xdotool windowsize "$window" 300 400
tall() { [ "$(xwd -id "$window" -silent | convert xwd:- -format '%wx%h' info:)" = 300x400 ] &&
         only_black "$window" 300x80+0+0 && only_black "$window" 300x80+0+320 &&
         ! colours "$window" | grep -q '#808080'; }
wait_until tall || fail "the new size was not followed: $(colours "$window")"

# 4. SIGTERM ends it at once.
kill -TERM "$program_pid"
finish 143 "SIGTERM"

# 5. --root with XSCREENSAVER_WINDOW set (as xscreensaver starts its
#    programs) draws in that window; the window taken away ends it in order.
#    A new window: the last one still shows the last picture.
kill "$window_pid"
wait "$window_pid" 2>/dev/null
make_window 400 300
start XSCREENSAVER_WINDOW="$window" --root
wait_until shows_crawlers "$window" || fail "--root did not draw in XSCREENSAVER_WINDOW"
kill "$window_pid"
wait "$window_pid" 2>/dev/null
window_pid=""
finish 0 "the window taken away"

# 5b. --window-id of a window whose covering child (a terminal's text area)
#     is mapped while the window itself is not yet on the screen: the
#     picture goes into the child, where it is seen once the window is.
: >"$work/id"
python3 "$here/../support/x_window.py" 400 300 --covered-until-watched >"$work/id" &
window_pid=$!
windowsMade() { read -r window child <"$work/id"; [ -n "$child" ]; }
wait_for 5 windowsMade || fail_now "no covered window to draw in"
start A=1 --window-id="$window"
wait_until shows_crawlers "$child" || fail "a covering child mapped before its window: nothing seen in it"
kill -TERM "$program_pid"
finish 143 "SIGTERM in the covered window"
kill "$window_pid"
wait "$window_pid" 2>/dev/null
window_pid=""

# 6. --root alone: the root window; at the end, SIGTERM too, what it drew
#    goes, even with a window manager that keeps the root window's pixels
#    (openbox; without one the server repaints it anyway).
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
e2e_kill_at_exit wm_pid
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until wm_running || fail "openbox did not start: $(cat "$work/openbox.log")"
start A=1 --root
wait_until shows_crawlers root || fail "no crawlers on the root window"
kill -TERM "$program_pid"
finish 143 "SIGTERM on the root window"
root_cleared() { ! shows_crawlers root; }
wait_for 5 root_cleared || fail "the last picture stays on the root window after SIGTERM"

# 6b. --window-id=$WINDOWID from inside xterm: its text area covers the
#     window that id names, so the picture goes into the text area, where it
#     is seen.
if command -v xterm >/dev/null; then
  # shellcheck disable=SC2016 # $WINDOWID is xterm's, for the shell inside it
  xterm -geometry 80x24+0+0 -e sh -c 'exec "$0" --window-id="$WINDOWID" 40 </dev/null 2>"$1"' "$bin" "$work/err" &
  xterm_pid=$!
  e2e_kill_at_exit xterm_pid
  xterm_window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$xterm_pid" 2>/dev/null | head -n 1)
  [ -n "$xterm_window" ] || fail "xterm did not open"
  wait_until shows_crawlers "$xterm_window" || fail "--window-id=\$WINDOWID: nothing seen in xterm ($(cat "$work/err"))"
  kill "$xterm_pid" 2>/dev/null
  wait "$xterm_pid" 2>/dev/null
  xterm_pid=""
else
  skip_part "the xterm part: xterm is not installed"
fi
kill "$wm_pid" 2>/dev/null
wait "$wm_pid" 2>/dev/null
wm_pid=""

# 7. A window that is not there: said, and the status for no display.
"$bin" --window-id=0x7777 </dev/null >/dev/null 2>"$work/err"
rc=$?
[ "$rc" -eq 255 ] || fail "a missing window: exit code $rc, not 255"
grep -q "cannot draw in window 0x7777" "$work/err" || fail "a missing window: $(cat "$work/err")"

# 8. The real xscreensaver: `crawlers --root` in its programs list draws in
#    the window it makes; unblanking ends the program. xscreensaver refuses
#    to run as root, so as root it runs as nobody, on a copy nobody can read.
if command -v xscreensaver >/dev/null && command -v xscreensaver-command >/dev/null; then
  xss=$(e2e_scratch)
  chmod 755 "$xss"
  cp "$bin" "$xss/crawlers"
  # With its modules, where it looks for them beside itself.
  cp -r "$(dirname "$bin")/lib" "$xss/lib"
  mkdir "$xss/home"
  printf 'mode: one\nselected: 0\nsplash: False\nfade: False\nunfade: False\nlock: False\nprograms: %s --root 40\n' \
    "$xss/crawlers" >"$xss/home/.xscreensaver"
  as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$xss/home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  xss_run() { "${as_user[@]}" env HOME="$xss/home" "$@"; }
  xss_run xscreensaver -no-splash >"$xss/log" 2>&1 &
  # shellcheck disable=SC2034 # killed at exit, through e2e_kill_at_exit
  daemon_pid=$!
  answers() { xss_run xscreensaver-command -time >/dev/null 2>&1; }
  # The daemon and its programs are slow to start on a loaded machine: these
  # waits allow half a minute, and the blanking is asked again while it has
  # not happened (a request that came too early is dropped).
  wait_long() { wait_for 30 "$@"; }
  wait_long answers || fail "xscreensaver did not start: $(cat "$xss/log")"
  hack_running() { pgrep -f "^$xss/crawlers --root" >/dev/null; }
  blanked() {
    hack_running && return 0
    xss_run xscreensaver-command -activate >/dev/null 2>&1
    wait_for 1 hack_running
  }
  wait_long blanked || fail "xscreensaver did not start the program: $(tail -5 "$xss/log")"
  wait_long shows_crawlers root || fail "no crawlers in xscreensaver's window"
  xss_run xscreensaver-command -deactivate >/dev/null 2>&1
  hack_gone() { ! hack_running; }
  wait_long hack_gone || fail "unblanking did not end the program"
  grep -Ei 'crawlers.*(crashed|exited with|signal)' "$xss/log" && fail "xscreensaver saw the program fail"
else
  skip_part "the xscreensaver part: xscreensaver is not installed"
fi

finish_checks ok
