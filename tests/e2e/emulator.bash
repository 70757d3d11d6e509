# Shared by the end-to-end tests that run the program in a real terminal
# emulator (xterm, kitty) under a private Xvfb, and by scripts/terminal-cost.
# Source it; it sets up nothing by itself.

# shellcheck source=lib.bash
. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"

emu_work=""
emu_terminal_pid=""
e2e_kill_at_exit emu_terminal_pid

# A private X server, its own settings and runtime folders for the
# emulators. $1: the screen size (default 1600x1200).
emu_start_xvfb() {
    emu_work=$(e2e_scratch)
    e2e_start_xvfb "${1:-1600x1200}"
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
            need_tools xterm
            xterm -ti vt340 -geometry "$size" \
                -e "${run[@]}" "$@" >"$emu_work/emulator.log" 2>&1 &
            ;;
        kitty)
            need_tools kitty
            LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no \
                -o initial_window_width="${size%x*}c" -o initial_window_height="${size#*x}c" \
                -o window_padding_width=0 -o placement_strategy=top-left \
                "${run[@]}" "$@" >"$emu_work/emulator.log" 2>&1 &
            ;;
    esac
    emu_terminal_pid=$!
    emu_window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$emu_terminal_pid" 2>/dev/null | head -n 1)
    if [ -z "$emu_window" ]; then
        cat "$emu_work/emulator.log"
        fail_now "$emulator did not open a window"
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
    wait_for 10 emu_finished || return 1
    wait_for 10 process_gone "$emu_terminal_pid"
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
