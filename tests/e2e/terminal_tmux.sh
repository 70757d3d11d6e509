#!/usr/bin/env bash
# The terminal display inside tmux: the picture shows as braille, keys end
# the run, SIGINT, SIGTERM, SIGHUP and SIGQUIT end it with status 128 + n, a size change re-lays the
# picture out, a run-time error report stays readable afterwards, and every
# way out gives the terminal back as it was (modes, cursor, normal screen).
set -u
crawlers=$(realpath "$1")
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
need_tools tmux

socket="crawlers-e2e-$$"
work=$(e2e_scratch)
tmx() { tmux -u -L "$socket" "$@"; }
e2e_at_exit tmux -L "$socket" kill-server
pane() { tmx capture-pane -p -t e2e; }
# Braille patterns U+2801..U+28FF: E2 A0..A3 in UTF-8, matched as bytes.
hasBraille() { pane | LC_ALL=C grep -q $'\xe2[\xa0-\xa3]'; }
paneHas() { pane | grep -qF -- "$1"; }
screenState() { tmx display -p -t e2e '#{alternate_on} #{cursor_flag}'; }
inAlternateScreen() { [ "$(screenState)" = "1 0" ]; }
# The crawlers process running in the pane, if any.
programPid() { pgrep -P "$(tmx display -p -t e2e '#{pane_pid}')" -x crawlers; }
programGone() { ! programPid >/dev/null; }
checkRestored() {
    local what=$1
    [ "$(screenState)" = "0 1" ] || fail "$what: screen not given back (alternate, cursor: $(screenState))"
    cmp -s "$work/before" "$work/after" || fail "$what: terminal modes differ: $(cat "$work/before") / $(cat "$work/after")"
}
# Runs crawlers in the pane between two snapshots of the terminal's modes;
# $display picks the display (the terminal unless told).
display=--display=terminal
start() {
    rm -f "$work/before" "$work/after"
    tmx send-keys -t e2e "clear; stty -g > $work/before; LANG=C.UTF-8 $crawlers $display $*; echo EXIT=\$?; stty -g > $work/after" Enter
}
finished() { [ -s "$work/after" ]; }

tmx new-session -d -s e2e -x 100 -y 30 "env -u TMUX PS1='$ ' bash --norc --noprofile" || fail_now "tmux cannot start"
wait_for 10 paneHas '$' || fail_now "the shell in tmux did not start"

# 1. The picture, then any key ends the run.
start 20
wait_for 10 hasBraille || fail "no braille picture while running"
inAlternateScreen || fail "not in the alternate screen with the cursor hidden while running: $(screenState)"
# A size change re-lays the picture out and does not end the run.
tmx resize-window -t e2e -x 60 -y 20
wait_for 10 hasBraille || fail "no picture after the size change"
programPid >/dev/null || fail "the size change ended the run"
tmx resize-window -t e2e -x 100 -y 30
tmx send-keys -t e2e x
wait_for 10 finished || fail "a key did not end the run"
paneHas "EXIT=0" || fail "a key end did not exit 0: $(pane | grep EXIT=)"
checkRestored "key end"

# 2. SIGTERM in the middle of a run.
start 40
wait_for 10 hasBraille || fail "no picture before SIGTERM"
pid=$(programPid) || fail "no crawlers process to signal"
[ -n "${pid:-}" ] && kill -TERM "$pid"
wait_for 10 finished || fail "SIGTERM did not end the run"
paneHas "EXIT=143" || fail "SIGTERM did not exit 143: $(pane | grep EXIT=)"
checkRestored "SIGTERM"

# 3. SIGINT, SIGHUP and SIGQUIT end the same way, with their own status.
for signal in INT:130 HUP:129 QUIT:131; do
    start 10
    wait_for 10 hasBraille || fail "no picture before SIG${signal%:*}"
    pid=$(programPid) && kill -"${signal%:*}" "$pid"
    wait_for 10 finished || fail "SIG${signal%:*} did not end the run"
    paneHas "EXIT=${signal#*:}" || fail "SIG${signal%:*} did not exit ${signal#*:}: $(pane | grep EXIT=)"
    checkRestored "SIG${signal%:*}"
done

# SIGTERM at the slowest pace, where the program waits a second between two
# looks at the host.
start --speed=0.001 10
wait_for 10 inAlternateScreen || fail "no full screen at the slowest pace"
pid=$(programPid) && kill -TERM "$pid"
wait_for 10 finished || fail "SIGTERM did not end a slow run"
paneHas "EXIT=143" || fail "SIGTERM at the slowest pace did not exit 143: $(pane | grep EXIT=)"
checkRestored "SIGTERM at the slowest pace"

# 4. A run-time error: the report and its prompt in the picture, a key, and
# the report stays on the normal screen afterwards.
start 728
wait_for 10 paneHas "(ERR=9)" || fail "no error report in the picture"
wait_for 10 paneHas "何かキーを押してください" || fail "no prompt in the picture"
[ "$(screenState)" = "1 1" ] || fail "the report is not shown over the picture with the cursor after the prompt: $(screenState)"
cursorAfterPrompt() {
    local x y
    read -r x y < <(tmx display -p -t e2e '#{cursor_x} #{cursor_y}')
    local line prefix
    line=$(pane | sed -n "$((y + 1))p")
    [[ "$line" == *"何かキーを押してください"* ]] || return 1
    # Blanks before the prompt, then its twelve full-width characters.
    prefix=${line%%何*}
    [ "$x" -eq $((${#prefix} + 24)) ]
}
cursorAfterPrompt || fail "the cursor is not after the prompt"
tmx send-keys -t e2e q
wait_for 10 finished || fail "the prompt did not take a key"
paneHas "(ERR=9)" || fail "the error report did not stay visible"
paneHas "module=KELWIN_5" || fail "the report's location line did not stay visible"
paneHas "EXIT=0" || fail "an error report did not exit 0: $(pane | grep EXIT=)"
checkRestored "error report"

# 5. No window can be opened, for want of a display or because DISPLAY
# names one no server listens on: the default display falls back to the
# terminal, without SDL's complaint about XDG_RUNTIME_DIR.
display="--speed=normal"
n=$(unused_display) || fail_now "no free display number"
for setting in "unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER" "export DISPLAY=:$n"; do
    tmx send-keys -t e2e "$setting" Enter
    start 10
    wait_for 10 hasBraille || fail "$setting: no terminal picture when no window can be opened"
    tmx send-keys -t e2e x
    wait_for 10 finished || fail "$setting: the fallback run did not end on a key"
    paneHas "EXIT=0" || fail "$setting: the fallback run did not exit 0: $(pane | grep EXIT=)"
    paneHas "XDG_RUNTIME_DIR" && fail "$setting: SDL's complaint about XDG_RUNTIME_DIR shown"
    checkRestored "fallback ($setting)"
done
tmx send-keys -t e2e "unset DISPLAY" Enter

# TERM=dumb takes no escape sequences: the program says it cannot show a
# picture and exits 255, leaving the terminal as it was, unless a picture
# is forced.
rm -f "$work/before" "$work/after"
tmx send-keys -t e2e "clear; stty -g > $work/before; TERM=dumb $crawlers --display=terminal 10; echo EXIT=\$?; stty -g > $work/after" Enter
wait_for 10 finished || fail "TERM=dumb did not end"
paneHas "EXIT=255" || fail "TERM=dumb did not exit 255: $(pane | grep EXIT=)"
paneHas "cannot show pictures" || fail "TERM=dumb: no message"
checkRestored "TERM=dumb"
tmx send-keys -t e2e "clear; TERM=dumb LANG=C.UTF-8 $crawlers --display=terminal --terminal-graphics=text 10" Enter
wait_for 10 hasBraille || fail "TERM=dumb with --terminal-graphics=text shows no picture"
tmx send-keys -t e2e x
wait_for 10 programGone || fail "TERM=dumb with a forced picture did not end on a key"

# 6. Stopped by SIGTSTP the shell gets its screen back; fg takes it over again.
tmx send-keys -t e2e "clear; LANG=C.UTF-8 $crawlers --display=terminal 10" Enter
wait_for 10 hasBraille || fail "no picture before SIGTSTP"
pid=$(programPid) && kill -TSTP "$pid"
normalScreen() { [ "$(screenState)" = "0 1" ]; }
wait_for 10 normalScreen || fail "a stopped run keeps the screen: $(screenState)"
wait_for 10 paneHas "Stopped" || fail "the shell did not see the run stop"
tmx send-keys -t e2e "clear; fg" Enter
wait_for 10 inAlternateScreen || fail "fg did not take the screen over again"
wait_for 10 hasBraille || fail "no picture after fg"
tmx send-keys -t e2e x
wait_for 10 normalScreen || fail "the continued run did not end on a key"
wait_for 10 programGone || fail "the continued run is still there"

# 7. Standard output redirected: the picture still goes to the terminal; a
# report goes to the file, with no prompt (the console is not interactive).
display=--display=terminal
start 10 ">" "$work/out"
wait_for 10 hasBraille || fail "no picture with standard output redirected"
tmx send-keys -t e2e x
wait_for 10 finished || fail "the redirected run did not end on a key"
checkRestored "redirected output"
start 728 ">" "$work/out"
wait_for 10 finished || fail "the redirected error run did not end"
grep -q "(ERR=9)" "$work/out" || fail "the report did not go to the redirected output"
paneHas "EXIT=0" || fail "the redirected error run did not exit 0: $(pane | grep EXIT=)"
checkRestored "redirected error report"

# 8. Keys the terminal sends as sequences end the run too: ESC alone, F12
# (STOP), Page Down (ROLL DOWN), CTRL+C.
display=--display=terminal
for key in Escape F12 NPage C-c; do
    start 10
    wait_for 10 hasBraille || fail "no picture before $key"
    tmx send-keys -t e2e "$key"
    wait_for 10 finished || fail "$key did not end the run"
    paneHas "EXIT=0" || fail "$key did not exit 0: $(pane | grep EXIT=)"
    checkRestored "$key"
done

# 9. Characters no key types end the run too: a kana, and é, which the
# machine's character set lacks.
display=--display=terminal
for character in あ é; do
    start 10
    wait_for 10 hasBraille || fail "no picture before $character"
    tmx send-keys -t e2e -l "$character"
    wait_for 10 finished || fail "$character did not end the run"
    paneHas "EXIT=0" || fail "$character did not exit 0: $(pane | grep EXIT=)"
    checkRestored "$character"
done

# 10. Standard input an open pipe with nothing in it: the picture still comes
# and STOP (F12) still ends the run; a byte the pipe brings is a key.
mkfifo "$work/in"
exec 7<>"$work/in"
display=--display=terminal
start 10 "<" "$work/in"
wait_for 10 hasBraille || fail "no picture with an open empty pipe on standard input"
tmx send-keys -t e2e F12
wait_for 10 finished || fail "STOP did not end a run whose standard input is an open empty pipe"
paneHas "EXIT=0" || fail "the piped run did not exit 0: $(pane | grep EXIT=)"
checkRestored "open empty pipe"
start 10 "<" "$work/in"
wait_for 10 hasBraille || fail "no picture before a byte came through the pipe"
printf 'x' >&7
wait_for 10 finished || fail "a byte through the pipe did not end the run"
checkRestored "byte through the pipe"
exec 7>&-

if [ "$failures" -ne 0 ]; then
    echo "--- last pane:"
    pane
fi
finish_checks "terminal in tmux: all checks passed"
