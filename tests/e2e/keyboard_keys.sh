#!/usr/bin/env bash
# Scripted keys in a headless run: a key ends the animation, CTRL+S freezes
# it while the emulated clock runs on, keys that do not end a pause (even a
# buffer full of them), and key scripts that are refused.
set -u
bin=${1:?usage: keyboard_keys.sh path/to/crawlers}
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
dir=$(e2e_scratch)
export LC_ALL=C.UTF-8

run() { "$bin" --display=headless --clock=12:00 "$@" </dev/null; }
lastFrame() { grep -Ev '^(#|place,|colour,)' "$1" | tail -n 1 | cut -d, -f1; }

# The key at frame 30 is seen at that frame's first key poll.
run --keys=30:x --trace="$dir/a.csv" >/dev/null; rc=$?
[ "$rc" -eq 0 ] || fail "letter run exit code $rc"
[ "$(lastFrame "$dir/a.csv")" = 29 ] || fail "a letter at frame 30 ended after frame $(lastFrame "$dir/a.csv")"

# Frozen at frame 10 until 5 s, STOP one second later: 10 + 50 frames.
run --keys=10:CTRL+S,@2:INS,@3:CTRL+S,@5:a,@6:STOP --trace="$dir/p.csv" >/dev/null; rc=$?
[ "$rc" -eq 0 ] || fail "pause run exit code $rc"
frames=$(lastFrame "$dir/p.csv")
[ "$frames" -ge 58 ] && [ "$frames" -le 62 ] || fail "pause run ended after $frames frames, not about 60"

# SHIFT and CTRL stay in the key buffer during a pause; sixteen of them fill
# it, and the letter at 2 s still ends the pause: STOP at 3 s, ~10 + 50 frames.
shifts=$(printf '@1:SHIFT,@1:CTRL,%.0s' 1 2 3 4 5 6 7 8)
run --keys=10:CTRL+S,${shifts}@2:a,@3:STOP --trace="$dir/f.csv" >/dev/null
frames=$(lastFrame "$dir/f.csv")
[ "$frames" -ge 58 ] && [ "$frames" -le 62 ] || fail "full-buffer pause run ended after $frames frames, not about 60"

# GRPH+CTRL+S is swallowed without a pause: the STOP at 1 s ends it after ~50 frames.
run --keys=10:GRPH+CTRL+S,@1:STOP --trace="$dir/g.csv" >/dev/null
frames=$(lastFrame "$dir/g.csv")
[ "$frames" -ge 48 ] && [ "$frames" -le 52 ] || fail "GRPH+CTRL+S run ended after $frames frames"

# A pause that no scripted key can end ends the run in order.
run --keys=10:CTRL+S >"$dir/out"; rc=$?
[ "$rc" -eq 0 ] || fail "endless pause exit code $rc"
grep -q "module=" "$dir/out" && fail "endless pause wrote an error report"

# Malformed scripts are refused before the program starts.
for spec in "x:a" "1:" "1:a," "@1.5.2:a" "1:CTRL+" "1:F11" "0:a"; do
  "$bin" --display=headless "--keys=$spec" >"$dir/out" 2>"$dir/err"; rc=$?
  [ "$rc" -eq 2 ] || fail "'$spec' exit code $rc, not 2"
  grep -q -- "--keys" "$dir/err" || fail "'$spec' gave no reason: $(cat "$dir/err")"
  [ -s "$dir/out" ] && fail "'$spec' wrote to standard output"
done

finish_checks "keyboard keys: all checks passed"
