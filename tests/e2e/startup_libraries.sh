#!/usr/bin/env bash
# What a run maps: a headless run that records nothing loads none of the
# encoders' or the window's libraries; --record and the window load their
# own module, found beside the program (the build tree's lib/crawlers/modules, an
# installed ../lib/crawlers/modules), never from the current directory; a missing
# module is a clear message and the documented exit status.
set -u
bin=${1:?usage: startup_libraries.sh path/to/crawlers}
build=$(cd "$(dirname "$bin")" && pwd)
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
need_tools cmake
work=$(e2e_scratch)
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

# The shared objects a run of "$@" loaded, one path a line (the dynamic
# loader says each as it is loaded, dlopen's included).
loaded() {
  LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld" "$@" </dev/null >/dev/null 2>"$work/stderr"
  local rc=$?
  sed -n 's/.*calling init: //p' "$work"/ld.* | sort -u
  rm -f "$work"/ld.*
  return $rc
}

heavy='lib(avformat|avcodec|avutil|swscale|swresample|gif|webp|webpmux|webpdemux|SDL2[^/]*|X11|xcb|vpx|x264)\.so|/lib/crawlers/modules/'

while IFS='|' read -r what args; do
  # shellcheck disable=SC2086
  libs=$(loaded "$bin" --display=headless ${args//WORK/$work}) || fail "$what: exit status $?"
  bad=$(printf '%s\n' "$libs" | grep -E "$heavy")
  [ -z "$bad" ] || fail "$what maps $(echo $bad)"
  printf '%s\n' "$libs" | grep -q 'libpng' || fail "$what: libpng not among what it maps (is LD_DEBUG heard?)"
done <<'CASES'
a headless run|--keys=1:STOP
a headless run with a trace and a screenshot|--keys=2:STOP --trace=/dev/null --screenshot=WORK/s.png
CASES

# Each format loads its own module and that library, and no other's; GIF's
# module needs none.
while IFS='|' read -r file module wants refuses; do
  libs=$(loaded "$bin" --display=headless --clock=12:34:56.50 --keys=3:STOP --record="$work/$file") || fail "--record=$file: exit status $?"
  printf '%s\n' "$libs" | grep -q "/lib/crawlers/modules/$module\.so" || fail "--record=$file did not load $module.so"
  printf '%s\n' "$libs" | grep -Eq "$wants" || fail "--record=$file did not load $wants"
  bad=$(printf '%s\n' "$libs" | grep -E "$refuses")
  [ -z "$bad" ] || fail "--record=$file maps $(echo $bad)"
  [ -s "$work/$file" ] || fail "--record=$file wrote nothing"
done <<'CASES'
r.gif|record_gif|record_gif\.so|lib(avcodec|gif|webp|SDL2[^/]*)\.so
r.webp|record_webp|libwebp\.so|lib(avcodec|gif|SDL2[^/]*)\.so
r.webm|record_video|libavcodec\.so|lib(gif|SDL2[^/]*)\.so
CASES

# A program with no modules beside it, run from the build tree (which has
# them): it says which module is missing and where it looked.
mkdir -p "$work/alone/bin"
cp "$bin" "$work/alone/bin/crawlers"
while IFS='|' read -r module expected args; do
  # shellcheck disable=SC2086
  (cd "$build" && "$work/alone/bin/crawlers" --keys=1:STOP $args </dev/null >/dev/null 2>"$work/stderr")
  rc=$?
  [ "$rc" -eq "$expected" ] || fail "no $module module: exit status $rc, not $expected"
  grep -q "cannot load the $module module ($work/alone/bin/../lib/crawlers/modules/$module.so): not installed" "$work/stderr" ||
    fail "no $module module: said '$(cat "$work/stderr")'"
  [ ! -e "$work/alone/r.gif" ] || fail "no $module module: a file was left"
done <<CASES
record_gif|1|--display=headless --record=$work/alone/r.gif
record_video|1|--display=headless --record=$work/alone/r.mp4
window|255|--display=window
CASES

# Installed, the program finds its modules in ../lib/crawlers/modules.
cmake --install "$build" --prefix "$work/inst" >/dev/null 2>&1 || fail_now "cmake --install"
libs=$(loaded "$work/inst/bin/crawlers" --display=headless --clock=12:34:56.50 --keys=3:STOP --record="$work/inst.gif") ||
  fail "installed --record: exit status $?; $(cat "$work/stderr")"
printf '%s\n' "$libs" | grep -q "^$work/inst/bin/\.\./lib/crawlers/modules/record_gif\.so" ||
  fail "the installed program did not load its own record_gif.so"
cmp -s "$work/r.gif" "$work/inst.gif" || fail "the installed program recorded another GIF"

finish_checks "startup libraries: ok"
