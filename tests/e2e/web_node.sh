#!/usr/bin/env bash
# The browser build run by node gives the native program's runs byte for
# byte: traces, console text and exit status over seeds, counts, key
# scripts, a pause, midnight, an error report and bad options.
set -u
bin=${1:?usage: web_node.sh path/to/crawlers}
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
web=${CRAWLERS_WEB_DIR:-}
[ -n "$web" ] || skip_test "no browser build for this build (sanitizers)"
need_tools emcc node
[ -f "$web/node/crawlers.js" ] || skip_test "no browser build in $web (make web)"
dir=$(e2e_scratch)
export LC_ALL=C.UTF-8

# Node 20 without its fetch: the module loads its .wasm from the file.
node_build() { node --no-experimental-fetch "$web/node/crawlers.js" "$@"; }

# One run each way with the same arguments and standard input.
compare() {
  local input=$1
  shift
  "$bin" "$@" --trace="$dir/native.csv" <"$input" >"$dir/native.out" 2>"$dir/native.err"
  local native=$?
  node_build "$@" --trace="$dir/node.csv" <"$input" >"$dir/node.out" 2>"$dir/node.err"
  local web=$?
  [ "$native" -eq "$web" ] || fail "$*: exit status $web, native $native"
  if [ -f "$dir/native.csv" ] || [ -f "$dir/node.csv" ]; then
    cmp -s "$dir/native.csv" "$dir/node.csv" || fail "$*: the traces differ"
  fi
  cmp -s "$dir/native.out" "$dir/node.out" || fail "$*: standard output differs"
  cmp -s "$dir/native.err" "$dir/node.err" || fail "$*: standard error differs"
  rm -f "$dir"/native.* "$dir"/node.*
}

printf 'x' >"$dir/key"
while IFS= read -r args; do
  # shellcheck disable=SC2086
  compare /dev/null --display=headless $args
done <<'CASES'
--clock=12:34:56.50 --keys=200:A
--clock=00:00:00 --keys=150:RETURN 1
--clock=08:15:00.25 --keys=120:STOP 20
--clock=23:59:59.50 --keys=3000:A 8
--clock=01:02:03.04 --keys=100:CTRL+S,@5:B,400:A 300
--clock=17:45:30 --keys=60:SHIFT+F1,61:ESC 727
--clock=10:00:00 --colours=8 --keys=80:A &H10
--clock=10:00:00 --keys=50:A 2.5
--clock=07:00:00 ABC
--clock=07:00:00 50000
--clock=07:00:00 -3
CASES
# A full run to the three-minute limit, and the error prompt answered from redirected input.
compare /dev/null --display=headless --clock=03:00:00 4
compare "$dir/key" --display=headless --clock=07:00:00 50000
# What the command line refuses, refused the same way.
for args in --speed=fast --clock=24:00 --keys=1:NOSUCHKEY --wobble --help --version; do
  compare /dev/null --display=headless "$args"
done
# What the node build cannot do, said as a command-line error.
node_build --display=window 8 </dev/null >/dev/null 2>"$dir/err"; rc=$?
[ "$rc" -eq 2 ] && grep -q 'no window' "$dir/err" || fail "--display=window: exit $rc, $(cat "$dir/err")"

finish_checks "the node build matched the native program"
