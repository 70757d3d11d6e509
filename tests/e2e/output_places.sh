#!/usr/bin/env bash
# Where the output files land, in a folder shared with others: the
# temporary file known by what was opened, not by its name; a FIFO or a
# device at the target written in place; two names for one place refused;
# a replaced file's mode kept; a sticky folder's refusal found before the run.
set -u
bin=${1:?usage: output_places.sh path/to/crawlers}
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
need_tools strace setpriv webpmux ffprobe
dir=$(e2e_scratch)
chmod 755 "$dir"
pid=
e2e_kill_at_exit pid
export LC_ALL=C.UTF-8
leftovers() { find "$1" -name '.*.part-*' | head -n 3; }
landed() { find "$1" -maxdepth 1 -name "$2" | grep -q .; }
option() { case $1 in *.csv) echo --trace ;; *.png) echo --screenshot ;; *) echo --record ;; esac; }
# Runs that only a signal ends (the time limit cannot fire before midnight).
endless=(--clock=23:58:00 --keys=@86400:a)

# The video muxer opens no file by its name: the temporary file is opened
# once, when it is made.
for ext in webm mp4; do
  # (a leak check cannot run under ptrace)
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -e trace=open,openat -o "$dir/opens" \
    "$bin" --display=headless --keys=10:STOP --record="$dir/once.$ext" </dev/null >/dev/null
  opens=$(grep -c "once\.$ext\.part-" "$dir/opens")
  [ "$opens" = 1 ] || fail "$ext: the temporary file opened $opens times: $(grep "once\.$ext" "$dir/opens" | head -n 3)"
done

# Another user who can write the folder swaps the temporary file for a
# link to one of the runner's own files while the run goes on: the run
# fails, the runner's file and the target are untouched.
for name in t.csv r.gif r.webm r.mp4 r.webp; do
  rm -rf "$dir/swap" && mkdir "$dir/swap"
  echo mine >"$dir/mine"
  "$bin" --display=headless "${endless[@]}" "$(option "$name")=$dir/swap/$name" </dev/null >/dev/null 2>"$dir/err" &
  pid=$!
  wait_for 10 landed "$dir/swap" ".$name.part-*" || fail "$name: no temporary file"
  part=$(find "$dir/swap" -name ".$name.part-*")
  mv "$part" "$dir/taken" && ln -s "$dir/mine" "$part"
  kill -TERM "$pid"
  wait "$pid"; rc=$?
  pid=
  [ "$rc" -eq 1 ] || fail "$name swapped: status $rc, not 1"
  grep -q "cannot write $dir/swap/$name: its temporary file .* was replaced" "$dir/err" || fail "$name swapped: $(head -c 300 "$dir/err")"
  [ "$(cat "$dir/mine")" = mine ] || fail "$name swapped: the runner's own file was written"
  [ -e "$dir/swap/$name" ] || [ -L "$dir/swap/$name" ] && fail "$name swapped: the target was made"
  rm -f "$dir/taken" "$part"
done

# A FIFO, /dev/null and a link to a FIFO are written in place: the reader
# gets the whole trace, /dev/null stays a device, nothing else is made.
mkfifo "$dir/fifo"
ln -s fifo "$dir/to_fifo"
for target in fifo to_fifo; do
  cat "$dir/fifo" >"$dir/read" &
  reader=$!
  "$bin" --display=headless --clock=12:34:56.50 --keys=5:STOP --trace="$dir/$target" </dev/null >/dev/null; rc=$?
  wait "$reader"
  [ "$rc" -eq 0 ] || fail "$target: status $rc"
  [ -p "$dir/fifo" ] && [ -L "$dir/to_fifo" ] || fail "$target: the FIFO or the link was replaced"
  grep -q '^# ended: normal end after frame 5$' "$dir/read" || fail "$target: the reader got $(wc -c <"$dir/read") bytes"
done
"$bin" --display=headless --keys=5:STOP --trace=/dev/null --screenshot=/dev/stdout </dev/null >"$dir/shot.png"; rc=$?
[ "$rc" -eq 0 ] && [ -c /dev/null ] || fail "/dev/null: status $rc, or no longer a device"
[ "$(head -c 4 "$dir/shot.png" | od -An -tx1 | tr -d ' ')" = 89504e47 ] || fail "/dev/stdout: no PNG on standard output"
[ -z "$(find /dev -maxdepth 1 -name '.*.part-*' | head -n 1)" ] || fail "a temporary file was made in /dev"
# A recording that goes back to patch what it wrote cannot go into a FIFO:
# said before the run.
ln -sf fifo "$dir/fifo.mp4"
err=$(timeout 10 "$bin" --display=headless --keys=5:STOP --record="$dir/fifo.mp4" 2>&1 </dev/null 3<>"$dir/fifo"); rc=$?
[ "$rc" -eq 1 ] && grep -q "cannot write $dir/fifo.mp4: MP4 cannot be written into a pipe" <<<"$err" ||
  fail "MP4 into a FIFO: status $rc, $err"

# Two outputs through a link's '..': l leads to d/e, so l/.. is d.
mkdir -p "$dir/d/e"
ln -s d/e "$dir/l"
err=$("$bin" --display=headless --keys=5:STOP --trace="$dir/l/../x.gif" --record="$dir/d/x.gif" 2>&1 </dev/null); rc=$?
[ "$rc" -eq 2 ] && grep -q -- "--trace and --record name the same file" <<<"$err" || fail "l/..: status $rc, $err"
"$bin" --display=headless --keys=5:STOP --trace="$dir/l/x.csv" --screenshot="$dir/d/x.csv" </dev/null 2>&1; rc=$?
[ "$rc" -eq 0 ] || fail "two folders, one name: status $rc"

# A name of 250 bytes is written, though its temporary name would be too
# long in full.
long_name=$(printf '%0250d' 0).csv
"$bin" --display=headless --keys=2:STOP --trace="$dir/$long_name" </dev/null >/dev/null 2>"$dir/err"; rc=$?
[ "$rc" -eq 0 ] && [ -s "$dir/$long_name" ] || fail "a 254-byte name: status $rc, $(head -c 200 "$dir/err")"
rm -f "$dir/$long_name"

# A replaced file keeps its mode.
for mode in 600 640 755; do
  echo old >"$dir/kept.csv" && chmod "$mode" "$dir/kept.csv"
  "$bin" --display=headless --keys=2:STOP --trace="$dir/kept.csv" </dev/null >/dev/null
  [ "$(stat -c %a "$dir/kept.csv")" = "$mode" ] || fail "mode $mode became $(stat -c %a "$dir/kept.csv")"
done

# And its owner and group, as far as the writer may give them: root gives
# both; another user keeps the group when in it, else the file is theirs.
# The file's own content tells none of this; each run must still succeed.
mkdir "$dir/owned" && chmod 777 "$dir/owned"
while read -r writer groups before after; do
  echo old >"$dir/owned/t.csv" && chown "$before" "$dir/owned/t.csv" && chmod 640 "$dir/owned/t.csv"
  run=("$bin")
  [ "$writer" = root ] || run=(setpriv --reuid="$writer" --regid=nogroup "--groups=$groups" "$bin")
  "${run[@]}" --display=headless --keys=2:STOP --trace="$dir/owned/t.csv" </dev/null >/dev/null 2>"$dir/err"; rc=$?
  got=$(stat -c %U:%G:%a "$dir/owned/t.csv")
  [ "$rc" -eq 0 ] && [ "$got" = "$after:640" ] && grep -q '^# ended' "$dir/owned/t.csv" ||
    fail "$before replaced by $writer (groups $groups): status $rc, $got, not $after:640; $(head -c 200 "$dir/err")"
done <<'CASES'
root - nobody:nogroup nobody:nogroup
nobody users root:users nobody:users
nobody nogroup root:users nobody:nogroup
CASES

# In a sticky folder another user's file cannot be replaced: said before
# the run, the file as it was.
mkdir "$dir/sticky" && chmod 1777 "$dir/sticky"
echo theirs >"$dir/sticky/r.webm"
err=$(setpriv --reuid=nobody --regid=nogroup --clear-groups "$bin" --display=headless --keys=5:STOP \
  --record="$dir/sticky/r.webm" 2>&1 </dev/null); rc=$?
[ "$rc" -eq 1 ] && grep -q "cannot write $dir/sticky/r.webm: Operation not permitted" <<<"$err" ||
  fail "sticky folder: status $rc, $err"
[ "$(cat "$dir/sticky/r.webm")" = theirs ] && [ -z "$(leftovers "$dir/sticky")" ] || fail "sticky folder: the file changed"

[ -z "$(leftovers "$dir")" ] || fail "temporary files left: $(leftovers "$dir")"
finish_checks "all output place checks passed"
