#!/usr/bin/env bash
# A display that cannot be reached: --display=window says so and exits 255
# at once (SDL's offscreen driver, which shows nothing, is never picked
# unless SDL_VIDEODRIVER asks for it), the default display without a
# terminal does the same, and SDL's complaint about XDG_RUNTIME_DIR is not
# shown. (timeout only keeps a run that shows nothing from hanging the test.)
set -u
bin=${1:?usage: no_display.sh path/to/crawlers}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A display number no server listens on.
number=""
for n in $(seq 200 299); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then number=$n; break; fi
done
[ -n "$number" ] || { echo "skipped: no free display number"; exit 77; }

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

[ "$failures" -eq 0 ] && echo "no display: all checks passed"
exit $((failures > 0))
