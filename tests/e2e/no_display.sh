#!/usr/bin/env bash
# A display that cannot be reached: --display=window says so and exits 255
# at once (SDL's offscreen driver, which shows nothing, is never picked
# unless SDL_VIDEODRIVER asks for it), the default display without a
# terminal does the same, and SDL's complaint about XDG_RUNTIME_DIR is not
# shown. (timeout only keeps a run that shows nothing from hanging the test.)
set -u
bin=${1:?usage: no_display.sh path/to/crawlers}
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
dir=$(e2e_scratch)

# A display number no server listens on.
number=$(unused_display) || skip_test "no free display number"

unset WAYLAND_DISPLAY SDL_VIDEODRIVER XDG_RUNTIME_DIR
while IFS='|' read -r environment args; do
  # shellcheck disable=SC2086
  timeout 20 env $environment "$bin" $args 8 </dev/null >"$dir/out" 2>"$dir/err"; rc=$?
  [ "$rc" -eq 255 ] || fail "$environment $args: exit code $rc, not 255"
  grep -q "cannot open a window" "$dir/err" || fail "$environment $args: no message: $(cat "$dir/err")"
  grep -q "display=terminal" "$dir/err" || fail "$environment $args: the message names no other display"
  grep -q "XDG_RUNTIME_DIR" "$dir/err" && fail "$environment $args: SDL's noise shown: $(cat "$dir/err")"
done <<CASES
DISPLAY=:$number|--display=window
DISPLAY=:$number|
DISPLAY=:$number WAYLAND_DISPLAY=wayland-$number|--display=window
DISPLAY=:$number WAYLAND_DISPLAY=wayland-$number XDG_RUNTIME_DIR=$dir|--display=window
DISPLAY=|--display=window
CASES

# Asked for by name, a driver that shows nothing is the user's choice.
timeout 20 env DISPLAY=":$number" SDL_VIDEODRIVER=offscreen "$bin" --display=window --keys=3:STOP 8 </dev/null; rc=$?
[ "$rc" -eq 0 ] || fail "SDL_VIDEODRIVER=offscreen: exit code $rc, not 0"

finish_checks "no display: all checks passed"
