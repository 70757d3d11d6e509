# Shared by the end-to-end tests that run the program in a real terminal
# emulator (xterm, kitty) under a private Xvfb, and by scripts/terminal-cost.
# Source it; it sets up nothing by itself. Every wait is a bounded poll.

emu_work=""
emu_xvfb_pid=""
emu_terminal_pid=""

# Polls until the command succeeds, at most about ten seconds.
emu_wait_for() {
    local i
    for ((i = 0; i < 200; i++)); do
        if "$@"; then return 0; fi
        sleep 0.05
    done
    return 1
}

emu_cleanup() {
    [ -n "$emu_terminal_pid" ] && kill "$emu_terminal_pid" 2>/dev/null
    [ -n "$emu_xvfb_pid" ] && kill "$emu_xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    [ -n "$emu_work" ] && rm -rf "$emu_work"
}

# A private X server on a display number it picks itself; exits 77 when
# there is none to be had. $1: the screen size (default 1600x1200).
emu_start_xvfb() {
    command -v Xvfb >/dev/null || { echo "skipped: Xvfb is not installed"; exit 77; }
    emu_work=$(mktemp -d)
    trap emu_cleanup EXIT
    Xvfb -displayfd 3 -screen 0 "${1:-1600x1200}x24" -nolisten tcp 3>"$emu_work/display" 2>"$emu_work/xvfb.log" &
    emu_xvfb_pid=$!
    emu_display_known() { [ -s "$emu_work/display" ]; }
    emu_wait_for emu_display_known || { echo "skipped: Xvfb did not start"; exit 77; }
    export DISPLAY=":$(cat "$emu_work/display")"
    export XDG_CONFIG_HOME="$emu_work/config" XDG_CACHE_HOME="$emu_work/cache" XDG_RUNTIME_DIR="$emu_work/run"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY TMUX STY KITTY_WINDOW_ID
}

# Runs the program in a terminal emulator; $1 is xterm or kitty, $2 the
# size in cells (COLUMNSxROWS), the rest the program and its arguments.
# The program's exit status lands in $emu_work/status, the emulator's
# messages in $emu_work/emulator.log. Sets emu_window.
emu_start() {
    local emulator=$1 size=$2
    shift 2
    rm -f "$emu_work/status"
    local run=("sh" "-c" '"$0" "$@"; echo $? >'"$emu_work/status")
    case $emulator in
        xterm)
            command -v xterm >/dev/null || { echo "skipped: xterm is not installed"; exit 77; }
            xterm -ti vt340 -geometry "$size" \
                -e "${run[@]}" "$@" >"$emu_work/emulator.log" 2>&1 &
            ;;
        kitty)
            command -v kitty >/dev/null || { echo "skipped: kitty is not installed"; exit 77; }
            LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no \
                -o initial_window_width="${size%x*}c" -o initial_window_height="${size#*x}c" \
                -o window_padding_width=0 -o placement_strategy=top-left \
                "${run[@]}" "$@" >"$emu_work/emulator.log" 2>&1 &
            ;;
    esac
    emu_terminal_pid=$!
    emu_window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$emu_terminal_pid" 2>/dev/null | head -n 1)
    if [ -z "$emu_window" ]; then
        echo "skipped: $emulator did not open a window"
        cat "$emu_work/emulator.log"
        exit 77
    fi
}

# The pid of the program inside the emulator, once it runs.
emu_program_pid() {
    local shell
    shell=$(pgrep -P "$emu_terminal_pid" -x sh | head -n 1) || return 1
    pgrep -P "$shell" | head -n 1
}

emu_finished() { [ -s "$emu_work/status" ]; }

# Waits for the emulator to go away once the program ended.
emu_stop() {
    emu_wait_for emu_finished || return 1
    local i
    for ((i = 0; i < 200; i++)); do
        kill -0 "$emu_terminal_pid" 2>/dev/null || break
        sleep 0.05
    done
    wait "$emu_terminal_pid" 2>/dev/null
    emu_terminal_pid=""
}

# A screenshot of the emulator's window as PNG: $1.
emu_shot() { xwd -id "$emu_window" -silent | convert xwd:- "$1" 2>/dev/null; }

emu_key() { xdotool windowfocus --sync "$emu_window" key "$@" 2>/dev/null; }

# CPU ticks (user + system) a process has used so far.
emu_cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
# Bytes a process has written so far.
emu_bytes_written() { awk '/^wchar:/ { print $2 }' "/proc/$1/io" 2>/dev/null; }
