#!/usr/bin/env bash
# The output files (trace, screenshot, recordings) under faults a user
# meets: a terminal closed with a shell between, a file-size limit, a crash
# signal sent from outside. Each output is whole or absent, never left as a
# temporary file, and the status says what happened.
set -u
bin=${1:?usage: output_faults.sh path/to/crawlers}
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
need_tools python3
dir=$(e2e_scratch)
pid=
e2e_kill_at_exit pid
export LC_ALL=C.UTF-8
leftovers() { find "$1" -name '.*.part-*' | head -n 3; }
landing() { find "$1" -maxdepth 1 -name "$2" -size +0 | grep -q .; }
# A run that only a signal ends: just before midnight the time limit
# cannot fire, and the one key is a day of emulated time away.
endless=(--clock=23:58:00 --keys=@86400:a)

# The terminal closed under an interactive shell: the program sees its end
# of input and the kernel's SIGHUP (and the shell's), one request to end in
# order. A small watcher between the shell and the program keeps the status.
cat >"$dir/keep_status.py" <<'EOF'
import signal, subprocess, sys
signal.signal(signal.SIGHUP, lambda *_: None)
status = subprocess.call(sys.argv[2:])
open(sys.argv[1], "w").write(str(status))
EOF
cat >"$dir/close_terminal.py" <<'EOF'
import os, pty, select, sys, time
folder, command = sys.argv[1], sys.argv[2]
pid, fd = pty.fork()
if pid == 0:
    os.execvp("bash", ["bash", "--norc", "--noprofile", "-i"])
os.write(fd, command.encode() + b"\n")
def landed():
    return any(n.startswith(".r.gif.part-") and os.path.getsize(os.path.join(folder, n)) > 0 for n in os.listdir(folder))
deadline = time.time() + 20
while time.time() < deadline and not landed():
    if select.select([fd], [], [], 0.05)[0]:
        try:
            os.read(fd, 65536)
        except OSError:
            break
os.close(fd)
os.waitpid(pid, 0)
deadline = time.time() + 30
while time.time() < deadline and not os.path.exists(os.path.join(folder, "status")):
    time.sleep(0.05)
EOF
mkdir "$dir/hup"
python3 "$dir/close_terminal.py" "$dir/hup" "python3 $dir/keep_status.py $dir/hup/status $bin --display=terminal \
--terminal-graphics=text ${endless[*]} --trace=$dir/hup/t.csv --record=$dir/hup/r.gif --screenshot=$dir/hup/s.png"
[ "$(cat "$dir/hup/status" 2>/dev/null)" = 129 ] || fail "terminal closed: status $(cat "$dir/hup/status" 2>/dev/null)"
grep -q '^# ended: SIGHUP after frame' "$dir/hup/t.csv" 2>/dev/null || fail "terminal closed: the trace was not finished"
[ -s "$dir/hup/r.gif" ] && [ -s "$dir/hup/s.png" ] || fail "terminal closed: $(ls -A "$dir/hup" | tr '\n' ' ')"
[ -z "$(leftovers "$dir/hup")" ] || fail "terminal closed: $(leftovers "$dir/hup")"

# A file-size limit with SIGXFSZ at its default: each output fails with
# status 1 and the reason, and leaves nothing.
mkdir "$dir/limit"
for output in --trace=t.csv --screenshot=s.png --record=r.gif --record=r.webm --record=r.mp4 --record=r.webp; do
  name=${output#*=}
  (ulimit -f 1; "$bin" --display=headless --keys=30:STOP "${output%%=*}=$dir/limit/$name" </dev/null >/dev/null 2>"$dir/err"); rc=$?
  [ "$rc" -eq 1 ] || fail "$name over the size limit: status $rc, not 1"
  grep -q "cannot write $dir/limit/$name: File too large" "$dir/err" || fail "$name over the size limit: $(head -c 200 "$dir/err")"
  [ -e "$dir/limit/$name" ] && fail "$name over the size limit: a file was left"
  [ -z "$(leftovers "$dir/limit")" ] || fail "$name over the size limit: $(leftovers "$dir/limit")"
done

# A crash signal sent from outside: the temporary files go and the process
# ends with the signal's own status, not by writing on into removed files.
ulimit -c 0
for signal in SEGV:139 BUS:135 FPE:136 ILL:132; do
  name=${signal%:*} status=${signal#*:}
  rm -rf "$dir/crash" && mkdir "$dir/crash"
  "$bin" --display=headless --keys=3000:STOP --trace="$dir/crash/t.csv" --record="$dir/crash/r.gif" </dev/null >/dev/null 2>"$dir/err" &
  pid=$!
  wait_for 10 landing "$dir/crash" '.r.gif.part-*' || fail "SIG$name: the recording did not start"
  kill -"$name" "$pid"
  wait "$pid"; rc=$?
  pid=
  [ "$rc" -eq "$status" ] || fail "SIG$name: status $rc, not $status; $(head -c 200 "$dir/err")"
  [ -z "$(ls -A "$dir/crash")" ] || fail "SIG$name: left $(ls -A "$dir/crash" | tr '\n' ' ')"
done

# Messages name what is wrong, a screenful at most, with control bytes
# written out: a 130 KB path or XSCREENSAVER_WINDOW is cut as an option's
# value is, an escape sequence in a value does not reach the terminal.
long=$(printf '%0130000d' 0)
for option in --trace --record --screenshot; do
  suffix=; [ "$option" = --record ] && suffix=.gif
  err=$("$bin" --display=headless "$option=$dir/none/$long$suffix" 2>&1 </dev/null); rc=$?
  [ "$rc" -eq 1 ] && [ "${#err}" -lt 1000 ] && grep -q "\.\.\. (130[0-9]* bytes): File name too long" <<<"$err" ||
    fail "$option with a 130 KB path: status $rc, ${#err} bytes said: $(head -c 200 <<<"$err")"
done
err=$(XSCREENSAVER_WINDOW=$long "$bin" --root 2>&1 </dev/null); rc=$?
[ "$rc" -eq 2 ] && [ "${#err}" -lt 1000 ] && grep -q "XSCREENSAVER_WINDOW='0*\.\.\.' (130000 bytes) is not a window id" <<<"$err" ||
  fail "a 130 KB XSCREENSAVER_WINDOW: status $rc, ${#err} bytes said: $(head -c 200 <<<"$err")"
err=$("$bin" --display=headless --keys=$'1:\e[2J' --record=$'/none/\e]0;x.gif' 2>&1 </dev/null)
grep -q $'[\e]' <<<"$err" && fail "control bytes reached the terminal: $(od -c <<<"$err" | head -n 3)"
grep -qF "'\x1b[2J'" <<<"$err" || fail "the escape is not written out: $err"
err=$(env -u DISPLAY -u SDL_VIDEODRIVER WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR= "$bin" --display=window 2>&1 </dev/null)
grep -q "WAYLAND_DISPLAY='wayland-0' is a name in XDG_RUNTIME_DIR, which is not set" <<<"$err" ||
  fail "WAYLAND_DISPLAY without XDG_RUNTIME_DIR: $err"

finish_checks "all output fault checks passed"
