#!/usr/bin/env bash
# crawlers.scr under wine in a private Xvfb: /p draws into a window made
# for the test and ends when that window goes; /s covers the screen and
# ends at a key, and at a move of the mouse; /c's dialog (also the one of no
# argument) saves the settings in the registry, and /s runs with them.
set -u
: "${1:?usage: windows_screensaver.sh path/to/crawlers}"  # the native program, which this test does not run
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
# shellcheck source=wine.bash
. "$(dirname "$0")/wine.bash"
need_tools Xvfb xdotool xwd xwininfo convert
[ -f "$windows/crawlers.scr" ] || skip_test "no crawlers.scr in $windows (make windows)"
e2e_start_xvfb 1024x768x24
work=$(e2e_scratch)
saver_pid=""
host_pid=""
e2e_kill_at_exit saver_pid host_pid

colours() {
  xwd -id "$1" -silent 2>/dev/null | convert xwd:- -unique-colors txt:- 2>/dev/null |
    grep -o '#[0-9A-F]\{6\}' | grep -v '#000000' | sort -u
}
shows_colours() { [ "$(colours "$1" | grep -c .)" -ge "$2" ]; }
# The colours, black left out, of the pixels of window $1 that lie wholly
# inside one picture pixel, the picture filling the window: sharp scaling
# mixes the colours of the pixels across an edge only. Screen pixel i of n
# covers picture pixels i * 640 / n to ((i + 1) * 640 - 1) / n (400 down).
inner_colours() {
  local size
  size=$(size "$1")
  xwd -id "$1" -silent 2>/dev/null | convert xwd:- txt:- 2>/dev/null |
    awk -v width="${size%x*}" -v height="${size#*x}" '
      function inside(i, n, pixels) { return int(i * pixels / n) == int(((i + 1) * pixels - 1) / n) }
      split($1, at, "[,:]") == 3 && inside(at[1], width, 640) && inside(at[2], height, 400) { print $3 }' |
    grep -v '#000000' | sort -u
}
window_named() { xdotool search --name "$1" 2>/dev/null | head -n 1; }
size() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

# Waits for crawlers.scr to end; checks its exit status.
saver_ends() {
  wait_for 20 process_gone "$saver_pid" || fail_now "$1: crawlers.scr did not end"
  wait "$saver_pid"
  local status=$?
  saver_pid=""
  [ "$status" -eq 0 ] || fail "$1: exit status $status"
}

# 1. /p HWND draws in the given window and ends with it.
# The close file as wine names it (unix paths are on drive Z:).
wine_run "$windows/tests/preview_host.exe" "Z:${work//\//\\}\\close" >"$work/hwnd" 2>/dev/null &
host_pid=$!
has_handle() { grep -qs '^[0-9][0-9]*' "$work/hwnd"; }
wait_for 30 has_handle || fail_now "the preview window did not start"
hwnd=$(head -n 1 "$work/hwnd" | tr -dc 0-9)
wine_run "$windows/crawlers.scr" /p "$hwnd" &
saver_pid=$!
find_host() { host=$(window_named '^preview host$'); [ -n "$host" ]; }
wait_for 20 find_host || fail_now "no preview window on the display"
wait_for 20 shows_colours "$host" 3 || fail "/p: no crawlers in the preview window"
touch "$work/close"
saver_ends "/p after its window closed"
wait "$host_pid" 2>/dev/null
host_pid=""

# 2. /s covers the screen; a key ends it.
find_saver() { saver=$(window_named '^crawlers$'); [ -n "$saver" ]; }
show() {
  wine_run "$windows/crawlers.scr" /s &
  saver_pid=$!
  wait_for 30 find_saver || fail_now "/s: no window"
  wait_for 20 shows_colours "$saver" 3 || fail "/s: no crawlers shown"
  [ "$(size "$saver")" = 1024x768 ] || fail "/s: the window is $(size "$saver"), not the screen's 1024x768"
}
show
xdotool windowfocus --sync "$saver" 2>/dev/null || xdotool windowfocus "$saver"
xdotool key a
saver_ends "/s and a key"

# 3. /s ends at a move of the mouse (a nudge is not one).
xdotool mousemove 500 400
show
xdotool mousemove 501 401
wait_for 2 process_gone "$saver_pid" && fail "/s ended at a nudge of the mouse"
xdotool mousemove 100 100
saver_ends "/s and the mouse"

# 4. With no argument, the settings dialog (/c); Esc leaves it unsaved.
find_dialog() { dialog=$(window_named '^crawlers settings$'); [ -n "$dialog" ]; }
settings() { wine_run reg query 'HKCU\Software\crawlers\Screensaver' 2>/dev/null | tr -d '\r'; }
wine_run reg delete 'HKCU\Software\crawlers' /f >/dev/null 2>&1
wine_run "$windows/crawlers.scr" &
saver_pid=$!
# Keys sent before wine gives a new dialog the focus are lost (a loaded
# machine shows it): keys go once it has it, and a closing key that was
# lost all the same is pressed again.
dialog_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$dialog" ]; }
focus_dialog() {
  xdotool windowfocus --sync "$dialog" 2>/dev/null || xdotool windowfocus "$dialog"
  # Wine may name another of its windows as the focus: the key is sent
  # anyway, and a lost one pressed again.
  wait_for 5 dialog_focused || true
}
close_dialog() {
  wait_for 10 process_gone "$saver_pid" && return
  focus_dialog
  xdotool key "$1"
}
wait_for 30 find_dialog || fail_now "no settings dialog without an argument"
focus_dialog
xdotool key Escape
close_dialog Escape
saver_ends "the dialog and Esc"
settings | grep -q Count && fail "Esc saved the settings"

# 5. /c: 20 crawlers in eight colours, saved by Enter; /s shows them so.
wine_run "$windows/crawlers.scr" /c &
saver_pid=$!
wait_for 30 find_dialog || fail_now "no settings dialog for /c"
focus_dialog
xdotool type --delay 50 20
xdotool key --delay 50 Tab space Return
# What was typed is checked in the registry below.
close_dialog Return
saver_ends "the dialog and Enter"
settings | grep -q 'Count.*REG_SZ.*20$' || fail "the count was not saved: $(settings)"
settings | grep -q 'Colours.*REG_DWORD.*0x8$' || fail "the colours were not saved: $(settings)"
show
# The settings choose no scaling: sharp, the default, which at 1024 x 768
# (1.6 x 1.92) mixes the colours across each edge; the pixels inside one
# picture pixel show the eight.
digital='#0000FF #00FF00 #00FFFF #FF0000 #FF00FF #FFFF00 #FFFFFF'
shows_inner() { inner=$(inner_colours "$saver") && [ "$(grep -c . <<<"$inner")" -ge 3 ]; }
wait_for 10 shows_inner || fail "/s in eight colours: $(tr '\n' ' ' <<<"$inner")"
for c in $inner; do
  case " $digital " in *" $c "*) ;; *) fail "/s in eight colours showed $c" ;; esac
done
colours "$saver" | grep -qvE "^(${digital// /|})$" || fail "/s: no pixel mixes two colours (not scaled sharply)"
xdotool key a
saver_ends "/s with the settings"

finish_checks "crawlers.scr works under wine"
