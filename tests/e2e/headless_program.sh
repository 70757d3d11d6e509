#!/usr/bin/env bash
# The binary as a user runs it headless: counts, the trace, error reports in
# the locale's text, a reader that goes away, exit codes.
set -u
bin=${1:?usage: headless_program.sh path/to/crawlers}
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
dir=$(e2e_scratch)
export LC_ALL=C.UTF-8

run() { "$bin" --display=headless --clock=12:34:56.50 "$@" </dev/null; }

# A trace of exactly 100 frames.
run --keys=100:STOP --trace="$dir/t.csv" >/dev/null; rc=$?
[ "$rc" -eq 0 ] || fail "STOP run exit code $rc"
last=$(grep -v '^#' "$dir/t.csv" | grep -Ev '^(place|colour),' | tail -n 1 | cut -d, -f1)
[ "$last" = 100 ] || fail "last traced frame is '$last', not 100"
[ "$(grep -c '^place,' "$dir/t.csv")" -eq 9 ] || fail "place lines for rows 0..8"
[ "$(grep -c '^colour,' "$dir/t.csv")" -eq 8 ] || fail "colour lines for crawlers 1..8"
[ "$(grep -Ecv '^(#|place,|colour,|[0-9]+,[0-9]+,[0-9]+,-?[0-9]+,-?[0-9]+,-?[0-9]+,)' "$dir/t.csv")" -eq 0 ] ||
  fail "trace holds lines of another form"

# Two runs from the same clock are the same run.
run --keys=100:STOP --trace="$dir/u.csv" >/dev/null
cmp -s "$dir/t.csv" "$dir/u.csv" || fail "the same clock gave a different trace"

# Crawler counts as the command line gives them (a key at frame 1 ends each run).
while IFS='|' read -r args expected; do
  # shellcheck disable=SC2086
  run --keys=1:a --trace="$dir/c.csv" $args >/dev/null
  got=$(grep -c '^colour,' "$dir/c.csv")
  [ "$got" -eq "$expected" ] || fail "count for '$args' is $got, not $expected"
done <<'CASES'
|8
0|8
ABC|8
3|3
2.5|2
3.5|4
12ABC|12
&H1F|31
１２|12
CASES

# Refused counts: the Japanese report, no prompt when output is redirected, exit 0.
while IFS='|' read -r arg message; do
  run "$arg" >"$dir/out"; rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc for '$arg'"
  grep -q "^$message" "$dir/out" || fail "no '$message' for '$arg': $(cat "$dir/out")"
  grep -Eq "^module=KELWIN_5 at address [0-9A-F]{4}:[0-9A-F]{4}"$'\r'"$" "$dir/out" || fail "module line for '$arg'"
  grep -q "何かキーを押してください" "$dir/out" && fail "prompt shown with output redirected for '$arg'"
done <<'CASES'
-1|配列の添字が許される範囲にありません(ERR=9)
728|配列の添字が許される範囲にありません(ERR=9)
40000|計算結果がオーバーフローしました(ERR=6)
1.5%|変数,式の型が一致しません(ERR=13)
CASES

# On a terminal the prompt is on the screen before the program waits: the
# wait, finding no scripted key to come, says so after it.
script -qc "$(printf '%q' "$bin") --display=headless -1" /dev/null </dev/null >"$dir/tty" 2>&1
prompt=$(grep -bo "何かキーを押してください" "$dir/tty" | head -n 1 | cut -d: -f1)
waited=$(grep -bo "no scripted key is left to come" "$dir/tty" | head -n 1 | cut -d: -f1)
[ -n "$prompt" ] && [ -n "$waited" ] && [ "$prompt" -lt "$waited" ] ||
  fail "on a terminal the prompt came after the wait: $(tr -d '\r' <"$dir/tty")"

# A reader that goes away does not kill the program.
run 728 | head -c 1 >/dev/null
rc=${PIPESTATUS[0]}
[ "$rc" -eq 0 ] || fail "closed pipe: exit code $rc"

# Bad command lines: a message on standard error, exit code 2, nothing run.
for args in "--bogus" "--speed=fast" "--clock=25:00" "--keys=x:STOP" "--colours=4" "--scale=0"; do
  "$bin" $args >"$dir/out" 2>"$dir/err"; rc=$?
  [ "$rc" -eq 2 ] || fail "'$args' exit code $rc, not 2"
  [ -s "$dir/err" ] || fail "'$args' said nothing on standard error"
  [ -s "$dir/out" ] && fail "'$args' wrote to standard output"
done
# An output file that cannot be written is a failure, said on standard error.
# Both are found before the run starts: no trace line, no run.
for output in "--screenshot=$dir/missing/x.png" "--trace=$dir/missing/t.csv"; do
  run --keys=3:STOP "$output" >"$dir/out" 2>"$dir/err"; rc=$?
  [ "$rc" -eq 1 ] && [ -s "$dir/err" ] || fail "unwritable $output: exit code $rc"
  [ -s "$dir/out" ] && fail "unwritable $output: the run started"
done
run --screenshot="$dir/missing/x.png" --trace="$dir/t2.csv" >/dev/null 2>&1
[ -s "$dir/t2.csv" ] && grep -q '^place' "$dir/t2.csv" && fail "unwritable screenshot: the run started anyway"
run --keys=3:STOP --screenshot="$dir/s.png" >/dev/null; rc=$?
[ "$rc" -eq 0 ] && [ "$(head -c 8 "$dir/s.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "screenshot PNG"

# A run that drew nothing ends on a black screen: no text cursor in its picture.
if command -v convert >/dev/null; then
  run --keys=1:A --screenshot="$dir/n.png" 3 >/dev/null
  [ "$(convert "$dir/n.png" -format '%k %[pixel:p{0,0}]' info:)" = "1 srgb(0,0,0)" ] ||
    fail "the screenshot of a run that drew nothing is not all black"
fi

"$bin" --help | grep -q -- '--display=' || fail "--help"
"$bin" --version | grep -q '^crawlers ' || fail "--version"
# Help or version text that cannot be written is a failure, not a success.
for option in --help --version; do
  "$bin" "$option" >/dev/full 2>"$dir/err"; rc=$?
  [ "$rc" -eq 1 ] && grep -q "cannot write" "$dir/err" || fail "$option >/dev/full: exit code $rc, $(cat "$dir/err")"
done
# Two outputs at one file are refused before anything is written.
mkdir -p "$dir/sub"
ln -s sub "$dir/linked"
for args in "--trace=$dir/o.png --screenshot=$dir/o.png" "--trace=$dir/sub/o.gif --record=$dir/linked/../sub/./o.gif" \
            "--screenshot=$dir/sub/o.png --trace=$dir/linked/o.png"; do
  # shellcheck disable=SC2086
  "$bin" --display=headless $args 8 </dev/null >/dev/null 2>"$dir/err"; rc=$?
  [ "$rc" -eq 2 ] && grep -q "name the same file" "$dir/err" || fail "'$args': exit code $rc, $(cat "$dir/err")"
done
[ -z "$(find "$dir" -name 'o.*')" ] || fail "a refused command line wrote a file"

# --speed: a factor from 0.001 to 1000, normal or max; anything else is refused.
for speed in 1e-9 1e-300 0.0009 1001 1e999 inf nan 0 -1; do
  "$bin" --display=headless --speed="$speed" 8 </dev/null >/dev/null 2>"$dir/err"; rc=$?
  [ "$rc" -eq 2 ] && grep -q "0.001 to 1000" "$dir/err" || fail "--speed=$speed: exit code $rc, $(cat "$dir/err")"
done
for speed in 0.001 1000 max normal 2.5; do
  run --speed="$speed" --keys=1:a >/dev/null; rc=$?
  [ "$rc" -eq 0 ] || fail "--speed=$speed refused: exit code $rc"
done
# A bad value is quoted cut short, not echoed whole.
"$bin" --display="$(printf 'x%.0s' $(seq 100000))" 2>"$dir/err"; rc=$?
[ "$rc" -eq 2 ] && [ "$(wc -c <"$dir/err")" -lt 300 ] || fail "a 100 KB value: exit code $rc, $(wc -c <"$dir/err") bytes said"

# Started with a standard descriptor closed, the trace does not take its
# number: the report, a message or the input do not meet the trace.
"$bin" --display=headless --trace="$dir/fd1.csv" 728 </dev/null >&- 2>/dev/null
grep -q 'ERR=' "$dir/fd1.csv" && fail "standard output closed: the report landed in the trace"
for closing in "2>&-" "<&- >&- 2>&-"; do
  eval '"$bin" --display=headless --trace="$dir/fd2.csv" --screenshot="$dir/missing/x.png" </dev/null' "$closing"; rc=$?
  [ "$rc" -eq 1 ] || fail "$closing: exit code $rc, not 1"
  grep -q 'crawlers:' "$dir/fd2.csv" 2>/dev/null && fail "$closing: the message landed in the trace"
done
"$bin" --display=headless --clock=12:34:56.50 --keys=5:STOP --trace="$dir/fd0.csv" <&- >/dev/null
[ "$(grep -v '^#' "$dir/fd0.csv" | tail -n 1 | cut -d, -f1)" = 5 ] || fail "standard input closed: the run did not reach frame 5"

# SIGINT, SIGTERM, SIGHUP and SIGQUIT end a headless run in order with
# status 128 + the signal's number, the trace finished. Started just before
# midnight, where the time limit cannot fire, with a key a day of emulated
# time away, the run goes on for half a minute; it is signalled once its
# trace has begun to land.
traceLanding() { find "$dir" -maxdepth 1 -name '.sig.csv.part-*' -size +0 | grep -q .; }
for signal in INT:130 TERM:143 HUP:129 QUIT:131; do
  name=${signal%:*} status=${signal#*:}
  rm -f "$dir/sig.csv"
  "$bin" --display=headless --clock=23:58:00 --keys=@86400:a --trace="$dir/sig.csv" </dev/null >/dev/null 2>"$dir/err" &
  pid=$!
  wait_for 10 traceLanding || fail "SIG$name: no trace from the run"
  kill -"$name" "$pid"
  wait "$pid"; rc=$?
  [ "$rc" -eq "$status" ] || fail "SIG$name: exit code $rc, not $status; $(cat "$dir/err")"
  [ "$(grep -c '^colour,' "$dir/sig.csv" 2>/dev/null)" = 8 ] || fail "SIG$name: the trace was not finished"
  # The last line says how and after which frame, the frame of the last step.
  frame=$(grep -v '^#' "$dir/sig.csv" | tail -n 1 | cut -d, -f1)
  [ "$(tail -n 1 "$dir/sig.csv")" = "# ended: SIG$name after frame $frame" ] ||
    fail "SIG$name: the trace ends with '$(tail -n 1 "$dir/sig.csv" | head -c 80)', not the end after frame $frame"
done

# Every output file is written whole or not at all, beside the target under
# a temporary name. A normal end and a run-time error close the trace with
# the line that says so; a run that never starts leaves the older files as
# they were; a symbolic link at the target is replaced, not written through;
# no temporary file stays behind.
run --keys=5:STOP --trace="$dir/whole.csv" >/dev/null
[ "$(tail -n 1 "$dir/whole.csv")" = "# ended: normal end after frame 5" ] || fail "normal end: $(tail -n 1 "$dir/whole.csv")"
run --trace="$dir/whole.csv" 728 >/dev/null 2>&1
[ "$(tail -n 1 "$dir/whole.csv")" = "# ended: run-time error 9 after frame 0" ] || fail "error end: $(tail -n 1 "$dir/whole.csv")"
echo old >"$dir/old.csv"
echo old >"$dir/old.png"
DISPLAY='' WAYLAND_DISPLAY='' SDL_VIDEODRIVER='' "$bin" --display=window --trace="$dir/old.csv" --screenshot="$dir/old.png" 8 </dev/null 2>/dev/null; rc=$?
[ "$rc" -eq 255 ] || fail "no display: exit code $rc"
[ "$(cat "$dir/old.csv")" = old ] && [ "$(cat "$dir/old.png")" = old ] || fail "a run that never started changed the older files"
run --trace="$dir/old.csv" --screenshot="$dir/missing/x.png" 2>/dev/null; rc=$?
[ "$rc" -eq 1 ] && [ "$(cat "$dir/old.csv")" = old ] || fail "an unwritable screenshot: exit code $rc, or the older trace changed"
echo kept >"$dir/pointed.csv"
ln -s pointed.csv "$dir/link.csv"
run --keys=2:STOP --trace="$dir/link.csv" --screenshot="$dir/old.png" >/dev/null
[ "$(cat "$dir/pointed.csv")" = kept ] && [ -f "$dir/link.csv" ] && [ ! -L "$dir/link.csv" ] ||
  fail "a symbolic link at the target was written through"
grep -q '^# ended: normal end after frame 2$' "$dir/link.csv" || fail "the trace at a former link is not whole"
[ "$(head -c 4 "$dir/old.png" | od -An -tx1 | tr -d ' ')" = 89504e47 ] || fail "the new screenshot did not replace the older"
# A trace that cannot be written in full (a file size limit, as a full
# disk) is a failure said on stderr, and the older file stays.
echo old >"$dir/full.csv"
(trap '' XFSZ; ulimit -f 8; run --trace="$dir/full.csv" >/dev/null 2>"$dir/err"); rc=$?
[ "$rc" -eq 1 ] && grep -q "cannot write" "$dir/err" && [ "$(cat "$dir/full.csv")" = old ] ||
  fail "a trace cut short: exit code $rc, $(cat "$dir/err"), the file now $(head -c 40 "$dir/full.csv")"
leftovers=$(find "$dir" -name '.*.part-*' | head -n 3)
[ -z "$leftovers" ] || fail "temporary files left behind: $leftovers"

# Started in the last three minutes before midnight the time limit cannot
# fire (its clock wraps, as on the original): with no scripted key to come
# the run ends in order once past midnight and says why; with a key still
# to come it runs on to the key. A pause with no key to come ends the same
# way. (timeout only keeps a run that never ends from hanging the test.)
while IFS='|' read -r args expected; do
  # shellcheck disable=SC2086
  timeout 60 "$bin" --display=headless $args 8 </dev/null >/dev/null 2>"$dir/err"; rc=$?
  [ "$rc" -eq 0 ] || fail "$args: exit code $rc"
  if [ -n "$expected" ]; then
    grep -q "$expected" "$dir/err" || fail "$args: stderr does not say '$expected': $(cat "$dir/err")"
  else
    [ -s "$dir/err" ] && fail "$args: $(cat "$dir/err")"
  fi
done <<'CASES'
--clock=23:58:00|passed midnight
--clock=23:57:30.50|passed midnight
--clock=23:58:00 --keys=@200:a|
--clock=23:58:00 --keys=12000:STOP|
--keys=3:CTRL+S|waits for a key
CASES
run --clock=23:59:00 --trace="$dir/midnight.csv" >/dev/null 2>&1
tail -n 1 "$dir/midnight.csv" | grep -q '^# ended: the run passed midnight' || fail "midnight: $(tail -n 1 "$dir/midnight.csv")"

# No keys: the three-minute limit of emulated time ends a headless run.
run --trace="$dir/limit.csv" >/dev/null; rc=$?
[ "$rc" -eq 0 ] || fail "time-limit run exit code $rc"
frames=$(grep -v '^#' "$dir/limit.csv" | tail -n 1 | cut -d, -f1)
[ "$frames" -gt 9000 ] && [ "$frames" -lt 9300 ] || fail "the limit ended the run after $frames frames"

# Standard input an open pipe with nothing in it (as under "sleep 20 |"): the
# key poll finds no key and the run goes on; the scripted STOP ends it at
# frame 40. Then a byte written into the pipe is a key that ends a run, and
# so is the end of the input. (timeout only keeps a frozen run from hanging
# the test.)
mkfifo "$dir/in"
exec 7<>"$dir/in"
timeout 20 "$bin" --display=headless --keys=40:STOP --trace="$dir/pipe.csv" <"$dir/in" >/dev/null; rc=$?
[ "$rc" -eq 0 ] || fail "an open empty pipe on standard input: exit code $rc"
[ "$(grep -v '^#' "$dir/pipe.csv" | tail -n 1 | cut -d, -f1)" = 40 ] || fail "an open empty pipe: the run did not reach frame 40"
printf 'x' >&7
timeout 20 "$bin" --display=headless --trace="$dir/pipe.csv" <"$dir/in" >/dev/null; rc=$?
[ "$rc" -eq 0 ] && ! grep -Evq '^(#|place,|colour,)' "$dir/pipe.csv" ||
  fail "a byte in the pipe did not end the run at its first poll (exit code $rc)"
exec 7>&-
printf '' | timeout 20 "$bin" --display=headless --trace="$dir/pipe.csv" >/dev/null; rc=$?
[ "$rc" -eq 0 ] || fail "the end of piped input: exit code $rc"

finish_checks "headless program: all checks passed"
