#!/usr/bin/env bash
# A recording's memory does not grow with its length: the peak resident
# size of 2,000 and of 20,000 frames (--repeat past the three-minute
# limit) stays within 4 MB (a sanitizer build's allocator keeps some 3 MB
# more of its own). One crawler keeps the run short; the frames are
# written as they are made, so a long run costs no more than a short.
set -u
bin=${1:?usage: record_memory.sh path/to/crawlers}
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
need_tools webpmux
dir=$(e2e_scratch)
# A sanitizer's quarantine of freed blocks would grow with the run itself,
# and so would its store of allocation stacks: unwound by frame pointers
# through libraries built without them (libwebp), many are new garbage
# (3 MB more over the 18,000 frames on one thread, 5 MB on twelve).
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:thread_local_quarantine_size_kb=0:fast_unwind_on_malloc=0

# Peak resident kilobytes of a headless recording ending at $1 seconds.
peak() {
  /usr/bin/time -f %M -o "$dir/peak" "$bin" --display=headless --clock=12:34:56.50 --repeat --keys="@$1:STOP" \
    --aspect=square --record="$dir/run.$2" 1 </dev/null >/dev/null || fail "$2 @$1 s: status $?"
  cat "$dir/peak"
}
frames() { webpmux -info "$1" | awk '/^ *[0-9]+:/ { n++ } END { print n }'; }

short=$(peak 38.2 webp)
[ "$(frames "$dir/run.webp")" -ge 2000 ] || fail "webp: the short run has $(frames "$dir/run.webp") frames"
long=$(peak 382 webp)
[ "$(frames "$dir/run.webp")" -ge 20000 ] || fail "webp: the long run has $(frames "$dir/run.webp") frames"
[ $((long - short)) -le 4096 ] || fail "webp: peak ${short} KB at 2,000 frames, ${long} KB at 20,000"

finish_checks "recording memory checks passed"
