#!/usr/bin/env bash
# crawlers.exe under wine gives the native program's runs byte for byte:
# the same cases the node build is held to, and the same screenshot, GIF
# and WebP.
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
# A command tail beyond ASCII: Windows' code page 932 where the native
# program has iconv's CP932 (full-width, half-width kana, no form at all).
for count in ８ ｱ あ é; do
  same_runs_compare /dev/null --display=headless --clock=07:00:00 --keys=100:A "$count"
done
# The screenshot and the recordings its libraries make, byte for byte the
# native program's (the same giflib, libpng, libwebp and zlib); WebM and
# MP4 are not there, and say so.
for output in --screenshot=shot.png --record=rec.gif --record=rec.webp; do
  file=${output#*=}
  "$bin" --display=headless --clock=12:00 --keys=150:A --record-scale=2 "${output%%=*}=$dir/native-$file" 20 </dev/null
  other_build --display=headless --clock=12:00 --keys=150:A --record-scale=2 "${output%%=*}=$dir/other-$file" 20 </dev/null
  [ -s "$dir/native-$file" ] || fail "$output: the native program wrote nothing"
  cmp -s "$dir/native-$file" "$dir/other-$file" || fail "$output: crawlers.exe's file differs"
done
other_build --display=headless --record="$dir/rec.webm" 8 </dev/null >/dev/null 2>"$dir/err"; rc=$?
[ "$rc" -eq 1 ] && grep -q 'no FFmpeg' "$dir/err" && [ ! -e "$dir/rec.webm" ] ||
  fail "--record=rec.webm: exit $rc, $(cat "$dir/err")"
# What Windows has no display for, said as a command-line error.
other_build --display=terminal 8 </dev/null >/dev/null 2>"$dir/err"; rc=$?
[ "$rc" -eq 2 ] && grep -q 'no terminal display' "$dir/err" || fail "--display=terminal: exit $rc, $(cat "$dir/err")"

finish_checks "crawlers.exe matched the native program"
