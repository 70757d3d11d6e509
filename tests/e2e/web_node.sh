#!/usr/bin/env bash
# The browser build run by node gives the native program's runs byte for
# byte: traces, console text and exit status over seeds, counts, key
# scripts, a pause, midnight, an error report and bad options.
set -u
bin=${1:?usage: web_node.sh path/to/crawlers}
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
web=${CRAWLERS_WEB_DIR:-}
[ -n "$web" ] || skip_test "no browser build for this build (sanitizers)"
need_tools emcc node
[ -f "$web/node/crawlers.js" ] || skip_test "no browser build in $web (make web)"
# Node 20 without its fetch: the module loads its .wasm from the file.
node_build() { node --no-experimental-fetch "$web/node/crawlers.js" "$@"; }
other_build() { node_build "$@"; }
# shellcheck source=same_runs.bash
. "$(dirname "$0")/same_runs.bash"
dir=$same_runs_dir

same_runs_all
# Redirected input read as keys while the crawlers run, as the native
# program reads it: a file, and a pipe holding a key then its end, or
# nothing yet and kept open (node's descriptors cannot be polled).
cat >"$dir/piped.py" <<'EOF'
import os, subprocess, sys
data, keep_open = sys.argv[1].encode(), sys.argv[2] == "open"
r, w = os.pipe()
os.write(w, data)
if not keep_open:
    os.close(w)
status = subprocess.call(sys.argv[3:], stdin=r)
sys.exit(status if status >= 0 else 128 - status)
EOF
need_tools python3
same_runs_compare "$dir/key" --display=headless --clock=12:00:00 --keys=60:STOP
for pipe in x:closed :closed :open; do
  data=${pipe%:*} end=${pipe#*:}
  python3 "$dir/piped.py" "$data" "$end" "$bin" --display=headless --clock=12:00:00 --keys=60:STOP \
    --trace="$dir/pipe-native.csv" >/dev/null 2>&1
  native=$?
  python3 "$dir/piped.py" "$data" "$end" node --no-experimental-fetch "$web/node/crawlers.js" --display=headless \
    --clock=12:00:00 --keys=60:STOP --trace="$dir/pipe-node.csv" >/dev/null 2>"$dir/err"
  rc=$?
  [ "$rc" -eq "$native" ] || fail "a pipe holding '$data', $end: exit $rc, native $native; $(head -c 300 "$dir/err")"
  cmp -s "$dir/pipe-native.csv" "$dir/pipe-node.csv" || fail "a pipe holding '$data', $end: the traces differ"
  [ -z "$(find "$dir" -maxdepth 1 -name '.pipe-node.csv.part-*')" ] || fail "a pipe holding '$data', $end: a temporary was left"
done
# What the node build cannot do, said as a command-line error.
node_build --display=window 8 </dev/null >/dev/null 2>"$dir/err"; rc=$?
[ "$rc" -eq 2 ] && grep -q 'no window' "$dir/err" || fail "--display=window: exit $rc, $(cat "$dir/err")"

# SIGTERM, SIGINT and SIGHUP end its run in order, as the native
# program's: 128 + the signal's number, the trace finished.
landing() { find "$dir" -maxdepth 1 -name '.sig.csv.part-*' -size +0 | grep -q .; }
for signal in INT:130 TERM:143 HUP:129; do
  name=${signal%:*} status=${signal#*:}
  rm -f "$dir/sig.csv"
  # node itself, not a subshell around it, takes the signal
  node --no-experimental-fetch "$web/node/crawlers.js" --display=headless --clock=23:58:00 --keys=@86400:a \
    --trace="$dir/sig.csv" </dev/null >/dev/null 2>"$dir/err" &
  pid=$!
  wait_for 20 landing || fail "SIG$name: no trace from the run"
  kill -"$name" "$pid"
  wait "$pid"; rc=$?
  [ "$rc" -eq "$status" ] || fail "SIG$name: exit code $rc, not $status; $(head -c 300 "$dir/err")"
  grep -q "^# ended: SIG$name after frame [0-9]*$" "$dir/sig.csv" 2>/dev/null || fail "SIG$name: the trace was not finished"
  [ -z "$(find "$dir" -maxdepth 1 -name '.sig.csv.part-*')" ] || fail "SIG$name: a temporary file was left"
done
# A run whose program cannot end: its thread held still by a tracer, as a
# worker stuck in a write to a FIFO no one reads would be, while node's own
# thread takes the signals. The program never sees the first; after the
# grace period, or at once at a second signal, the process ends with the
# first's status, the temporary file removed and the older trace kept, as
# the native program's handler does. A hang-up twice is still one. (The
# run's thread is the busiest one by far once its trace is 8 MB.)
cat >"$dir/hold.py" <<'EOF'
import ctypes, os, sys
pid = int(sys.argv[1])
def cpu(tid):
    with open(f"/proc/{pid}/task/{tid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])
tid = max((int(t) for t in os.listdir(f"/proc/{pid}/task")), key=cpu)
libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
PTRACE_SEIZE, PTRACE_INTERRUPT, WALL = 0x4206, 0x4207, 0x40000000
if libc.ptrace(PTRACE_SEIZE, tid, None, None) != 0 or libc.ptrace(PTRACE_INTERRUPT, tid, None, None) != 0:
    sys.exit("ptrace: " + os.strerror(ctypes.get_errno()))
os.waitpid(tid, WALL)
print(tid, flush=True)
# Held until the process ends, which takes the thread with it.
while True:
    _, status = os.waitpid(tid, WALL)
    if os.WIFEXITED(status) or os.WIFSIGNALED(status):
        break
EOF
need_tools python3
pid="" holder=""
e2e_kill_at_exit pid holder
big_landing() { find "$dir" -maxdepth 1 -name '.held.csv.part-*' -size +8M | grep -q .; }
# Signal number $2 no longer waits to be taken by process $1.
taken() {
  local mask
  mask=$(sed -n 's/^ShdPnd:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null)
  [ -z "$mask" ] || (((0x$mask >> ($2 - 1) & 1) == 0))
}
for case in TERM:143 TERM,INT:143 HUP,HUP:129; do
  signals=${case%:*} status=${case#*:}
  echo old >"$dir/held.csv"
  rm -f "$dir/held"
  node --no-experimental-fetch "$web/node/crawlers.js" --display=headless --clock=23:58:00 --keys=@86400:a \
    --trace="$dir/held.csv" </dev/null >/dev/null 2>"$dir/err" &
  pid=$!
  wait_for 30 big_landing || fail "$signals held: no trace from the run"
  python3 "$dir/hold.py" "$pid" >"$dir/held" 2>&1 &
  holder=$!
  wait_for 10 test -s "$dir/held" || fail "$signals held: the run's thread was not held"
  for signal in ${signals//,/ }; do
    kill -"$signal" "$pid"
    wait_for 10 taken "$pid" "$(kill -l "$signal")" || fail "$signals held: SIG$signal not taken"
  done
  wait_for 20 process_gone "$pid" || fail "$signals held: the process did not end"
  wait "$pid"; rc=$?
  wait "$holder"
  pid="" holder=""
  [ "$rc" -eq "$status" ] || fail "$signals held: exit code $rc, not $status; $(head -c 300 "$dir/err")"
  [ "$(cat "$dir/held.csv")" = old ] || fail "$signals held: the older trace was replaced"
  [ -z "$(find "$dir" -maxdepth 1 -name '.held.csv.part-*')" ] || fail "$signals held: a temporary file was left"
done

# Files are the native program's: a new one as the umask gives (the
# runtime's own umask would give none at all), a replaced one its mode,
# owner and group kept.
for mask in 022 077; do
  rm -f "$dir/mode.csv"
  (umask "$mask" && node_build --display=headless --keys=2:STOP --trace="$dir/mode.csv" </dev/null >/dev/null)
  want=$(printf '%o' $((0666 & ~8#$mask)))
  [ "$(stat -c %a "$dir/mode.csv" 2>&1)" = "$want" ] || fail "umask $mask: mode $(stat -c %a "$dir/mode.csv" 2>&1), not $want"
done
chown nobody:nogroup "$dir/mode.csv" && chmod 640 "$dir/mode.csv"
node_build --display=headless --keys=2:STOP --trace="$dir/mode.csv" </dev/null >/dev/null
[ "$(stat -c %U:%G:%a "$dir/mode.csv")" = nobody:nogroup:640 ] ||
  fail "a replaced trace became $(stat -c %U:%G:%a "$dir/mode.csv"), not nobody:nogroup:640"

# A path too long is said to be one.
long=$(printf '%0130000d' 0)
err=$(node_build --display=headless --trace="$dir/$long" 2>&1 </dev/null); rc=$?
[ "$rc" -eq 1 ] && grep -Eq "\(130[0-9]* bytes\): File ?name too long" <<<"$err" ||
  fail "a 130 KB trace path: exit $rc, $(head -c 300 <<<"$err")"

finish_checks "the node build matched the native program"
