#!/usr/bin/env bash
# The picture in a real kitty under a private Xvfb: detection picks kitty
# graphics, no screenshot in a burst ever catches the picture missing (a
# frame is never shown half received), a resize lays it out again, and
# neither a key, SIGTSTP nor SIGTERM leaves kitty anything it reports as
# an error.
set -u
crawlers=$(realpath "$1")
# shellcheck source=emulator.bash
source "$(dirname "$0")/emulator.bash"
need_tools xdotool xwd convert
emu_start_xvfb

# Pixels of the window brighter than dark grey: the crawlers' outlines.
litPixels() {
    emu_shot "$emu_work/shot.png" || { echo 0; return; }
    convert "$emu_work/shot.png" -colorspace gray -threshold 20% -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0
}
pictureShown() { [ "$(litPixels)" -ge 300 ]; }
# Most of 727 crawlers placed: the frames are large.
pictureFull() { [ "$(litPixels)" -ge 40000 ]; }
protocolErrors() { grep -E 'PARSE ERROR|Pending mode|Unknown|error' "$emu_work/emulator.log"; }

# 1. The picture, in a burst of screenshots, is always there. (727 crawlers
# make large frames that take kitty several reads: where the old image went
# before the new one was whole, about one shot in four caught none.)
emu_start kitty 80x24 "$crawlers" --display=terminal --clock=12:00:00.00 727
wait_for 30 pictureFull || fail "no picture in kitty"
blank=0
for _ in $(seq 20); do
    pictureShown || blank=$((blank + 1))
done
[ "$blank" -eq 0 ] || fail "the picture was missing in $blank of 20 screenshots"
# A new size: the picture is laid out again and keeps showing.
xdotool windowsize "$emu_window" 500 300
wait_for 30 pictureShown || fail "no picture after a resize"
emu_key x
emu_stop || fail "a key did not end the run in kitty"
[ "$(cat "$emu_work/status" 2>/dev/null)" = 0 ] || fail "a key end did not exit 0: $(cat "$emu_work/status" 2>/dev/null)"
protocolErrors && fail "kitty reported errors after a key end"

# 2. SIGTSTP hands the terminal back in the middle of a frame (kitty's
# group is orphaned, so the process is not stopped: it takes the screen over
# again at once), and a later key end leaves kitty nothing to complain of.
: >"$emu_work/emulator.log"
emu_start kitty 80x24 "$crawlers" --display=terminal --terminal-graphics=kitty 727
wait_for 30 pictureShown || fail "no picture before SIGTSTP"
pid=$(emu_program_pid) && kill -TSTP "$pid"
wait_for 30 pictureShown || fail "no picture after SIGTSTP"
emu_key x
emu_stop || fail "a key did not end the run after SIGTSTP"
protocolErrors && fail "kitty reported errors after SIGTSTP"

# 3. SIGTERM in the middle of the animation ends it as cleanly.
: >"$emu_work/emulator.log"
emu_start kitty 80x24 "$crawlers" --display=terminal --terminal-graphics=kitty 8
wait_for 30 pictureShown || fail "no picture before SIGTERM"
pid=$(emu_program_pid) && kill -TERM "$pid"
emu_stop || fail "SIGTERM did not end the run in kitty"
[ "$(cat "$emu_work/status" 2>/dev/null)" = 143 ] || fail "SIGTERM did not exit 143: $(cat "$emu_work/status" 2>/dev/null)"
protocolErrors && fail "kitty reported errors after SIGTERM"

[ "$failures" -eq 0 ] || { echo "--- kitty's log:"; cat "$emu_work/emulator.log"; }
finish_checks "kitty: all checks passed"
