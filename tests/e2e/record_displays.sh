#!/usr/bin/env bash
# Recordings from the paced displays take their times from the program's own
# clock too: 50 frames in the window under a private Xvfb last 0.98 s as they
# do headless, a pause there is one held picture, and the terminal (in tmux)
# records the same frames.
set -u
bin=${1:?usage: record_displays.sh path/to/crawlers}
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
need_tools Xvfb tmux ffprobe webpmux
dir=$(e2e_scratch)
socket=record-displays-$$
e2e_at_exit tmux -L "$socket" kill-server
export LC_ALL=C.UTF-8
probe() {
  ffprobe -v error -count_frames -show_entries format=duration:stream=nb_read_frames -of default=noprint_wrappers=1 "$1"
}

e2e_start_xvfb 1024x768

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
terminalEnded() { [ -s "$dir/terminal.rc" ]; }
wait_for 30 terminalEnded
[ "$(cat "$dir/terminal.rc" 2>/dev/null)" = 0 ] || fail "terminal: exit code $(cat "$dir/terminal.rc" 2>/dev/null)"
millis=$(webpmux -info "$dir/terminal.webp" 2>/dev/null | awk '/^ *[0-9]+:/ { s += $7; n++ } END { print n, s }')
[ "$millis" = "50 980" ] || fail "terminal: frames and milliseconds '$millis', not '50 980'"

finish_checks "all display recording checks passed"
