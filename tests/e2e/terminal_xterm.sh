#!/usr/bin/env bash
# The picture in a real xterm (-ti vt340, sixel) under a private Xvfb:
# detection picks sixel, the picture fills the window in its 4:3 shape (or
# 16:10 with --aspect=square) above the last row, scaled nearest neighbour
# (only the machine's colours, none blended), a resize lays it out again to
# the new size, and a key ends the run.
set -u
crawlers=$(realpath "$1")
# shellcheck source=emulator.bash
source "$(dirname "$0")/emulator.bash"
need_tools xdotool xwd convert
emu_start_xvfb

# xterm's window: one pixel of border and two of padding around the text.
EDGE=3
shot="$emu_work/shot.png"
# Sets columns, rows and, from the first shot, the cell's pixels.
measure() {
    emu_shot "$shot" || return 1
    local width height
    read -r width height < <(identify -format '%w %h' "$shot")
    if [ -z "${cellWidth:-}" ]; then
        cellWidth=$(((width - 2 * EDGE) / 80))
        cellHeight=$(((height - 2 * EDGE) / 24))
    fi
    columns=$(((width - 2 * EDGE) / cellWidth))
    rows=$(((height - 2 * EDGE) / cellHeight))
}
# Where the picture should be, in the window's pixels: the largest
# rectangle of the shape $1:$2 in the cells above the last row, its corner
# on a cell's.
expected() {
    local usableWidth=$((columns * cellWidth)) usableHeight=$(((rows - 1) * cellHeight))
    wantWidth=$usableWidth
    wantHeight=$((usableWidth * $2 / $1))
    if [ "$wantHeight" -gt "$usableHeight" ]; then
        wantHeight=$usableHeight
        wantWidth=$((usableHeight * $1 / $2))
    fi
    wantX=$((EDGE + (usableWidth - wantWidth) / 2 / cellWidth * cellWidth))
    wantY=$((EDGE + (usableHeight - wantHeight) / 2 / cellHeight * cellHeight))
}
# What is lit (727 crawlers reach every edge of the picture) fills at least
# nine tenths of the expected rectangle each way and nothing lies outside it.
fits() {
    measure || return 1
    expected "$@"
    local w h x y
    read -r w h x y < <(convert "$shot" -crop "$((columns * cellWidth))x$((rows * cellHeight))+$EDGE+$EDGE" +repage \
        -bordercolor black -border 1 -fuzz 10% -trim -format '%w %h %X %Y' info: | tr -d '+')
    x=$((x - 1 + EDGE)) y=$((y - 1 + EDGE))
    lastFit="lit ${w}x${h} at $x,$y; expected ${wantWidth}x${wantHeight} at $wantX,$wantY"
    [ "$x" -ge "$wantX" ] && [ "$y" -ge "$wantY" ] &&
        [ $((x + w)) -le $((wantX + wantWidth)) ] && [ $((y + h)) -le $((wantY + wantHeight)) ] &&
        [ $((w * 10)) -ge $((wantWidth * 9)) ] && [ $((h * 10)) -ge $((wantHeight * 9)) ]
}
# Every colour in the picture is one of the machine's (levels of 17, give or
# take sixel's percent steps): nearest neighbour blends none.
onlyMachineColours() {
    convert "$shot" -crop "${wantWidth}x${wantHeight}+$wantX+$wantY" +repage -unique-colors -depth 8 txt:- |
        sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
        awk '{ for (i = 1; i <= 3; i++) { r = $i % 17; if (r > 2 && r < 15) bad++ } } END { exit bad > 0 }'
}

emu_start xterm 80x24 "$crawlers" --display=terminal --clock=12:00:00.00 727
fits43() { fits 4 3; }
wait_for 30 fits43 || fail "the 4:3 picture does not fit 80 x 24: $lastFit"
onlyMachineColours || fail "colours other than the machine's: the picture was not scaled nearest neighbour"
xdotool windowsize "$emu_window" $((2 * EDGE + 120 * cellWidth)) $((2 * EDGE + 32 * cellHeight))
resized() { fits43 && [ "$columns" -eq 120 ]; }
wait_for 30 resized || fail "the picture does not follow the resize to 120 x 32: $lastFit"
emu_key x
emu_stop || fail "a key did not end the run in xterm"
[ "$(cat "$emu_work/status" 2>/dev/null)" = 0 ] || fail "a key end did not exit 0: $(cat "$emu_work/status" 2>/dev/null)"

emu_start xterm 80x24 "$crawlers" --display=terminal --terminal-graphics=sixel --aspect=square --clock=12:00:00.00 727
fitsSquare() { fits 16 10; }
wait_for 30 fitsSquare || fail "the square-pixel picture does not fit 80 x 24: $lastFit"
emu_key x
emu_stop || fail "a key did not end the square run"

# Alt as xterm sends it by default (the key's byte with the eighth bit set)
# is asked to come as ESC and the key: Alt+Backspace, Alt+Tab and Alt+Esc are
# GRPH with BS, TAB and ESC, which the program drops, not the characters
# U+00FF, U+0089, U+009B that end the run. Alt+O alone, ESC O with no
# sequence after it, is GRPH+O: a key.
emu_start xterm 80x24 "$crawlers" --display=terminal --clock=12:00:00.00 8
drawn() { measure && [ "$(convert "$shot" -fuzz 10% -trim -format '%w' info:)" -gt 10 ]; }
wait_for 30 drawn || fail "nothing drawn in xterm"
emu_key alt+BackSpace alt+Tab alt+Escape
wait_for 2 emu_finished && fail "Alt+Backspace, Alt+Tab or Alt+Esc ended the run: read as characters"
emu_key alt+o
emu_stop || fail "Alt+O did not end the run"

finish_checks "xterm: all checks passed"
