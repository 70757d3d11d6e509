# Sourced by the end-to-end scripts that need an X server: start_xvfb WxHxD
# starts a private Xvfb of that screen and sets DISPLAY and xvfb_pid (the
# caller kills it). The server picks a free display number itself
# (-displayfd), so scripts running side by side never take the same one;
# it stays up between clients (-noreset), so a program started just as the
# last one ended finds it.
# Needs $work, a scratch folder.
start_xvfb() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local number=""
  for _ in $(seq 200); do
    number=$(tr -dc 0-9 <"$work/display")
    [ -n "$number" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$number" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}
