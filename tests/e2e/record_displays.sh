#!/usr/bin/env bash
# Recordings from the paced displays take their times from the program's own
# clock too: 50 frames in the window under a private Xvfb last 0.98 s as they
# do headless, a pause there is one held picture, and the terminal (in tmux)
# records the same frames.
set -u
bin=${1:?usage: record_displays.sh path/to/crawlers}
for tool in Xvfb tmux ffprobe webpmux; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
dir=$(mktemp -d)
xvfb_pid=
socket=record-displays-$$
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  tmux -L "$socket" kill-server 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
export LC_ALL=C.UTF-8
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
near() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !(a - b <= d && b - a <= d) }'; }
probe() {
  ffprobe -v error -count_frames -show_entries format=duration:stream=nb_read_frames -of default=noprint_wrappers=1 "$1"
}

# Xvfb picks a free display itself and says which.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$dir/display" ] && break; sleep 0.05; done
[ -s "$dir/display" ] || { echo "SKIP: Xvfb did not start"; exit 77; }
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
export DISPLAY=":$(head -n 1 "$dir/display")"

DISPLAY=$DISPLAY timeout 60 "$bin" --display=window --clock=12:34:56.50 --keys=50:STOP --record="$dir/window.mp4" \
  </dev/null >/dev/null || fail "window: exit code $?"
p=$(probe "$dir/window.mp4")
[ "$(sed -n 's/^nb_read_frames=//p' <<<"$p")" = 50 ] || fail "window: not 50 frames: $p"
near "$(sed -n 's/^duration=//p' <<<"$p")" 0.98 0.01 || fail "window: not 0.98 s: $p"

# Paused from frame 10 until 1.5 s of the program's time, then 40 frames more.
DISPLAY=$DISPLAY timeout 60 "$bin" --display=window --clock=12:34:56.50 --keys=10:CTRL+S,@1.5:a,50:STOP \
  --record="$dir/paused.mp4" </dev/null >/dev/null || fail "window pause: exit code $?"
p=$(probe "$dir/paused.mp4")
[ "$(sed -n 's/^nb_read_frames=//p' <<<"$p")" = 50 ] || fail "window pause: not 50 frames: $p"
near "$(sed -n 's/^duration=//p' <<<"$p")" 2.3 0.05 || fail "window pause: not 2.3 s: $p"

tmux -L "$socket" new-session -d -x 100 -y 40 \
  "'$bin' --display=terminal --clock=12:34:56.50 --keys=50:STOP --record='$dir/terminal.webp'; echo \$? >'$dir/terminal.rc'"
for _ in $(seq 600); do [ -s "$dir/terminal.rc" ] && break; sleep 0.05; done
[ "$(cat "$dir/terminal.rc" 2>/dev/null)" = 0 ] || fail "terminal: exit code $(cat "$dir/terminal.rc" 2>/dev/null)"
millis=$(webpmux -info "$dir/terminal.webp" 2>/dev/null | awk '/^ *[0-9]+:/ { s += $7; n++ } END { print n, s }')
[ "$millis" = "50 980" ] || fail "terminal: frames and milliseconds '$millis', not '50 980'"

[ "$failures" -eq 0 ] || exit 1
echo "all display recording checks passed"
