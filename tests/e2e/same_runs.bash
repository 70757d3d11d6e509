# Shared by the tests that hold another build of the program (the node
# build, the Windows build under wine) to the native one, byte for byte:
# traces, console text and exit status over seeds, counts, key scripts, a
# pause, midnight, an error report and bad options. Source it after
# lib.bash, with other_build defined (runs the other build with the
# arguments given) and bin set (the native program); same_runs_all runs
# every case, each difference a failure. (Not a test: ctest runs
# tests/e2e/*.sh only.)

: "${bin:?same_runs.bash needs bin, the native program}"
same_runs_dir=$(e2e_scratch)
export LC_ALL=C.UTF-8

# One run each way with the same arguments and standard input.
same_runs_compare() {
  local input=$1 dir=$same_runs_dir
  shift
  "$bin" "$@" --trace="$dir/native.csv" <"$input" >"$dir/native.out" 2>"$dir/native.err"
  local native=$?
  other_build "$@" --trace="$dir/other.csv" <"$input" >"$dir/other.out" 2>"$dir/other.err"
  local other=$?
  [ "$native" -eq "$other" ] || fail "$*: exit status $other, native $native"
  if [ -f "$dir/native.csv" ] || [ -f "$dir/other.csv" ]; then
    cmp -s "$dir/native.csv" "$dir/other.csv" || fail "$*: the traces differ"
  fi
  cmp -s "$dir/native.out" "$dir/other.out" || fail "$*: standard output differs"
  cmp -s "$dir/native.err" "$dir/other.err" || fail "$*: standard error differs"
  rm -f "$dir"/native.* "$dir"/other.*
}

same_runs_all() {
  local args
  printf 'x' >"$same_runs_dir/key"
  while IFS= read -r args; do
    # shellcheck disable=SC2086
    same_runs_compare /dev/null --display=headless $args
  done <<'CASES'
--clock=12:34:56.50 --keys=200:A
--clock=00:00:00 --keys=150:RETURN 1
--clock=08:15:00.25 --keys=120:STOP 20
--clock=23:59:59.50 --keys=3000:A 8
--clock=01:02:03.04 --keys=100:CTRL+S,@5:B,400:A 300
--clock=17:45:30 --keys=60:SHIFT+F1,61:ESC 727
--clock=10:00:00 --colours=8 --keys=80:A &H10
--clock=10:00:00 --keys=50:A 2.5
--clock=07:00:00 ABC
--clock=07:00:00 50000
--clock=07:00:00 -3
CASES
  # A full run to the three-minute limit, and the error prompt answered from redirected input.
  same_runs_compare /dev/null --display=headless --clock=03:00:00 4
  same_runs_compare "$same_runs_dir/key" --display=headless --clock=07:00:00 50000
  # What the command line refuses, refused the same way.
  for args in --speed=fast --clock=24:00 --keys=1:NOSUCHKEY --wobble --help --version; do
    same_runs_compare /dev/null --display=headless "$args"
  done
}
