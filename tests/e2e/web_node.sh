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
# Node 20 without its fetch: the module loads its .wasm from the file.
node_build() { node --no-experimental-fetch "$web/node/crawlers.js" "$@"; }
other_build() { node_build "$@"; }
# shellcheck source=same_runs.bash
. "$(dirname "$0")/same_runs.bash"
dir=$same_runs_dir

same_runs_all
# What the node build cannot do, said as a command-line error.
node_build --display=window 8 </dev/null >/dev/null 2>"$dir/err"; rc=$?
[ "$rc" -eq 2 ] && grep -q 'no window' "$dir/err" || fail "--display=window: exit $rc, $(cat "$dir/err")"

finish_checks "the node build matched the native program"
