#!/usr/bin/env bash
# The window under a private Xvfb: the crawlers show in the palette's
# colours (scaled by whole multiples or nearest neighbour), the error report is readable in the window, a key ends the run in
# order, so do the four terminating signals (status 128 + n), and --colours=8 shows only the eight
# digital colours.
set -u
binary=$1
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
need_tools Xvfb xdotool xwd convert
# Until the program reports a bad count there is nothing to look at.
if ! "$binary" --display=headless 728 </dev/null | grep -q 'ERR='; then
  skip_test "the program does not run its animation yet"
fi

work=$(e2e_scratch)
program_pid=""
e2e_kill_at_exit program_pid
e2e_start_xvfb 1600x1200x24

# Starts the program in the background, standard output to $out; sets
# program_pid and window.
out="$work/out.txt"
input=/dev/null
start() {
  "$binary" "$@" <"$input" >"$out" 2>"$work/err.txt" &
  program_pid=$!
  window=$(timeout 10 xdotool search --sync --pid "$program_pid" 2>/dev/null | head -n 1)
  [ -n "$window" ] || fail_now "no window for: $*"
}

# The distinct colours of the window, one "#RRGGBB" a line.
colours() {
  xwd -id "$window" -silent | convert xwd:- -unique-colors txt:- 2>/dev/null |
    grep -o '#[0-9A-F]\{6\}' | sort -u
}

# Waits until the window shows at least $1 colours other than black;
# prints the colours last seen. A look at the window takes a while.
wait_for_colours() {
  local want=$1 seen="" status=0
  enoughColours() {
    seen=$(colours | grep -v '#000000')
    [ "$(printf '%s\n' "$seen" | grep -c .)" -ge "$want" ]
  }
  wait_for 20 enoughColours || status=1
  printf '%s\n' "$seen"
  return $status
}

# Types a key into the window (through XTEST, as a keyboard would: SDL does
# not take sent events).
press_key() {
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  xdotool key "$1"
}

# Waits for the program to end; checks its exit code.
finish() {
  local expected=$1 status=""
  wait_for 5 process_gone "$program_pid" || fail_now "program did not end"
  wait "$program_pid"
  status=$?
  program_pid=""
  [ "$status" -eq "$expected" ] || fail "exit code $status, expected $expected: $(cat "$work/err.txt")"
}

# Every colour the sixteen-colour palette shows, levels x 17.
palette='#0000FF #00FF00 #00FFFF #FF0000 #FF00FF #FFFF00 #FFFFFF #777777 #0000AA #00AA00 #00AAAA #AA0000 #AA00AA #AAAA00 #AAAAAA'
digital='#0000FF #00FF00 #00FFFF #FF0000 #FF00FF #FFFF00 #FFFFFF'

only_from() {
  local allowed=$1 c
  while read -r c; do
    [ -z "$c" ] && continue
    case " $allowed " in *" $c "*) ;; *) return 1 ;; esac
  done
  return 0
}

# 1. Eight crawlers: several palette colours, nothing else (whole multiples:
# no pixel mixes two); a key ends it.
start --scale=1 --scaling=integer 8
seen=$(wait_for_colours 3) || fail "crawlers not shown; colours: $seen"
printf '%s\n' "$seen" | only_from "$palette" || fail "colours outside the palette: $seen"
press_key a
finish 0

# 2. SIGINT, SIGTERM, SIGHUP and SIGQUIT end it in order, the trace
#    finished, with status 128 + the signal's number, once the crawlers
#    show; so does SIGTERM at the slowest pace, where the program waits a
#    second between two looks at the host, as soon as the window is there.
for signal in INT:130 TERM:143 HUP:129 QUIT:131; do
  rm -f "$work/sig.csv"
  start --scale=1 --trace="$work/sig.csv" 8
  wait_for_colours 1 >/dev/null || fail "crawlers not shown"
  kill -"${signal%:*}" "$program_pid"
  finish "${signal#*:}"
  [ "$(grep -c '^colour,' "$work/sig.csv" 2>/dev/null)" = 8 ] || fail "SIG${signal%:*}: the trace was not finished"
  tail -n 1 "$work/sig.csv" | grep -q "^# ended: SIG${signal%:*} after frame [0-9]*$" ||
    fail "SIG${signal%:*}: the trace's last line is $(tail -n 1 "$work/sig.csv" | head -c 80)"
done
start --scale=1 --speed=0.001 --trace="$work/sig.csv" 8
kill -TERM "$program_pid"
finish 143
head -n 1 "$work/sig.csv" | grep -q '^# crawlers trace' || fail "slow pace: the trace was not finished"

# A scale larger than the screen (1600 x 1200) is cut to what fits: twice.
start --scale=16 8
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$geometry" = 1280x960 ] || fail "--scale=16 on a 1600 x 1200 screen: a window of $geometry"
kill -TERM "$program_pid"
finish 143
# ...and says so.
grep -q -- '--scale=16 does not fit the screen.*the window is 2 times 640 x 480' "$work/err.txt" ||
  fail "--scale=16 cut without a word: $(cat "$work/err.txt")"

# 3. The eight-colour display.
start --scale=1 --scaling=nearest --colours=8 40
seen=$(wait_for_colours 3) || fail "crawlers not shown in eight colours; colours: $seen"
printf '%s\n' "$seen" | only_from "$digital" || fail "not the eight digital colours: $seen"
press_key a
finish 0

# 4. A bad count: the report and the prompt are written in the window, in
#    white; a key ends the program with exit code 0. Output to a file would
#    skip the prompt; /dev/null counts as the console.
out=/dev/null
start --scale=1 728
seen=$(wait_for_colours 1) || fail "no report in the window"
printf '%s\n' "$seen" | grep -q '#FFFFFF' || fail "report not white: $seen"
press_key a
finish 0

# 5. A key with no PC-9801 key ends the run by the text it types: é on a
#    French keyboard. (The layout has é on a key of its own; without it
#    xdotool would map é for the moment of the press only, and a window that
#    reads the press after the mapping went back would see no key at all.)
if command -v setxkbmap >/dev/null; then
  setxkbmap fr
  start --scale=1 8
  wait_for_colours 1 >/dev/null || fail "crawlers not shown"
  press_key eacute
  finish 0
  setxkbmap us
else
  skip_part "the French key: setxkbmap is not installed"
fi

# 6. Standard input an open pipe with nothing in it: the crawlers still move
#    and STOP (F12) ends the run.
out="$work/out.txt"
mkfifo "$work/in"
exec 7<>"$work/in"
input="$work/in"
start --scale=1 8
wait_for_colours 3 >/dev/null || fail "crawlers not shown with an open empty pipe on standard input"
press_key F12
finish 0
exec 7>&-
input=/dev/null

finish_checks ok
