# What every end-to-end script shares: failures counted and one way to end,
# tools checked, scratch folders, a private Xvfb, waits with a deadline.
# Source it first; it starts no process by itself. (Not a test: ctest runs
# tests/e2e/*.sh only.)
#
#   fail MESSAGE        a check failed; the script goes on
#   fail_now MESSAGE    a check failed and nothing after it can run
#   finish_checks TEXT  exit 1 after any failure, else say TEXT and exit 0
#   skip_test REASON    skip the whole script (exit 77)
#   need_tools T...     skip it when a tool is missing
#   skip_part TEXT      a part of the script not run (a failure under CI=true)
#   e2e_scratch         prints a new scratch folder's path; all are removed
#                       at exit unless the script failed (then their place
#                       is said)
#   e2e_at_exit CMD...  a command run at exit (last registered runs first)
#   e2e_kill_at_exit VAR...  the pids in these variables killed at exit
#   e2e_start_xvfb WxH[xD]   a private Xvfb; sets DISPLAY and e2e_xvfb_pid
#   e2e_stop_xvfb       takes that server away
#   unused_display      prints a display number no X server has
#   wait_for SECONDS CMD...  polls CMD until it succeeds or time is up
#   process_gone PID    the process has ended

failures=0
e2e_xvfb_pid=""
e2e_exit_commands=()
e2e_pid_variables=()

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

fail_now() {
    fail "$@"
    exit 1
}

finish_checks() {
    if [ "$failures" -ne 0 ]; then exit 1; fi
    echo "$*"
    exit 0
}

# Exit 77 is ctest's "skipped"; CI counts it as a failure.
skip_test() {
    echo "skipped: $*"
    exit 77
}

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip_test "$tool is not installed"
    done
}

# A part left out while the rest runs: said, and under CI a failure, since
# CI has every tool installed.
skip_part() {
    echo "skipped $*"
    if [ "${CI:-}" = true ]; then fail "CI runs every part: skipped $*"; fi
}

# Every scratch folder is made in one, so a folder made in a command
# substitution is removed too. Each is private (mktemp's 0700); the one
# around them is open, so a scratch folder handed to another user can be
# reached.
e2e_scratch_root=$(mktemp -d -t crawlers-e2e.XXXXXX) || fail_now "no scratch folder"
chmod 755 "$e2e_scratch_root"
e2e_scratch() { mktemp -d -p "$e2e_scratch_root"; }

e2e_at_exit() {
    local command
    printf -v command '%q ' "$@"
    e2e_exit_commands=("$command" ${e2e_exit_commands[@]+"${e2e_exit_commands[@]}"})
}

e2e_kill_at_exit() { e2e_pid_variables+=("$@"); }

# Runs at exit: what the script started goes, then its scratch folders; a
# failed script keeps them for a look.
e2e_exit() {
    local status=$? command variable
    for command in ${e2e_exit_commands[@]+"${e2e_exit_commands[@]}"}; do
        eval "$command" >/dev/null 2>&1 || true
    done
    for variable in ${e2e_pid_variables[@]+"${e2e_pid_variables[@]}"}; do
        if [ -n "${!variable:-}" ]; then kill "${!variable}" 2>/dev/null || true; fi
    done
    e2e_stop_xvfb
    wait 2>/dev/null
    if [ "$status" -eq 0 ] || [ "$status" -eq 77 ]; then
        rm -rf "$e2e_scratch_root"
    else
        echo "the scratch folders are kept for a look: $e2e_scratch_root"
    fi
    exit "$status"
}
trap e2e_exit EXIT

# Wall-clock deadlines, for the scripts that drive a real display, terminal
# or browser; a headless run needs none.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((${EPOCHREALTIME/./} + seconds * 1000000))
    while :; do
        if "$@"; then return 0; fi
        if [ "${EPOCHREALTIME/./}" -ge "$deadline" ]; then return 1; fi
        sleep 0.05
    done
}

process_gone() { ! kill -0 "$1" 2>/dev/null; }

# The server picks a free display number itself (-displayfd), so scripts
# running side by side never take the same one; it stays up between clients
# (-noreset), so a program started just as the last one ended finds it.
e2e_start_xvfb() {
    need_tools Xvfb
    local size=$1 folder
    [[ $size == *x*x* ]] || size=${size}x24
    folder=$(e2e_scratch)
    Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
    e2e_xvfb_pid=$!
    xvfb_numbered() { [ -s "$folder/display" ] || process_gone "$e2e_xvfb_pid"; }
    wait_for 10 xvfb_numbered || true
    local number
    number=$(tr -dc 0-9 <"$folder/display")
    [ -n "$number" ] || fail_now "Xvfb did not start: $(cat "$folder/xvfb.log")"
    export DISPLAY=":$number"
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

e2e_stop_xvfb() {
    if [ -n "$e2e_xvfb_pid" ]; then
        kill "$e2e_xvfb_pid" 2>/dev/null || true
        wait "$e2e_xvfb_pid" 2>/dev/null || true
        e2e_xvfb_pid=""
    fi
}

unused_display() {
    local n
    for n in $(seq 200 299); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            echo "$n"
            return 0
        fi
    done
    return 1
}

# a and b within d of each other (decimals).
near() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !(a - b <= d && b - a <= d) }'; }
