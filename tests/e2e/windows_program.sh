#!/usr/bin/env bash
# crawlers.exe under wine gives the native program's runs byte for byte:
# the same cases the node build is held to.
set -u
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
bin=${1:?usage: windows_program.sh path/to/crawlers}
# shellcheck source=wine.bash
. "$(dirname "$0")/wine.bash"
other_build() { wine_run "$windows/crawlers.exe" "$@"; }
# shellcheck source=same_runs.bash
. "$(dirname "$0")/same_runs.bash"
dir=$same_runs_dir

same_runs_all
# What Windows has no display for, said as a command-line error.
other_build --display=terminal 8 </dev/null >/dev/null 2>"$dir/err"; rc=$?
[ "$rc" -eq 2 ] && grep -q 'no terminal display' "$dir/err" || fail "--display=terminal: exit $rc, $(cat "$dir/err")"

finish_checks "crawlers.exe matched the native program"
