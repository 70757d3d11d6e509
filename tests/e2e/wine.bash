# Shared by the tests of the Windows build (make windows), run under wine:
# source it after lib.bash, with the build folder in CRAWLERS_WINDOWS_DIR.
# It checks that everything is there (a skip when not) and sets up wine's
# prefix, made once in the build folder: the first start of wine is slow.
# (Not a test: ctest runs tests/e2e/*.sh only.)

windows=${CRAWLERS_WINDOWS_DIR:-}
[ -n "$windows" ] || skip_test "no Windows build for this build"
[ -x /usr/lib/wine/wine64 ] || skip_test "wine64 is not installed"
[ -f "$windows/crawlers.exe" ] || skip_test "no Windows build in $windows (make windows)"
export WINEPREFIX=$windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
# Wine's own messages (and its hint about 32-bit wine) would mix with the
# program's: the 64-bit loader is run straight.
wine_run() { /usr/lib/wine/wine64 "$@"; }
(
  flock 9
  [ -f "$WINEPREFIX/.made" ] || { wine_run wineboot -i >/dev/null 2>&1 && touch "$WINEPREFIX/.made"; }
) 9>"$windows/.wine-lock"
[ -f "$WINEPREFIX/.made" ] || fail_now "wine could not make its prefix in $WINEPREFIX"
# The tests take the prefix one at a time (ctest's lock "wine"): each
# leaves no wine server behind, whose desktop would be on its display.
e2e_at_exit /usr/lib/wine/wineserver -k
