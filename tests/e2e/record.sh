#!/usr/bin/env bash
# Recordings as a user makes them, headless, decoded again by other tools:
# frames, total time, shape, the last frame against the screenshot, and the
# failures (a name of no known format, a folder that cannot be written, a
# killed run).
set -u
bin=${1:?usage: record.sh path/to/crawlers}
# shellcheck source=lib.bash
. "$(dirname "$0")/lib.bash"
need_tools ffprobe ffmpeg identify convert compare webpmux
dir=$(e2e_scratch)
pid=
e2e_kill_at_exit pid
export LC_ALL=C.UTF-8

run() { "$bin" --display=headless --clock=12:34:56.50 "$@" </dev/null >/dev/null; }
# Pixels that differ between two pictures (0 when they are the same).
differing() { compare -metric AE "$1" "$2" null: 2>&1; }

# 50 frames of 8 crawlers: 0.98 s on the program's clock.
for ext in gif webm mp4 webp; do
  file="$dir/run.$ext"
  run --keys=50:STOP --record="$file" --screenshot="$dir/shot_$ext.png" || fail "$ext: exit code $?"
  [ -s "$file" ] || { fail "$ext: no file"; continue; }
  find "$dir" -maxdepth 1 -name '*.part-*' | grep -q . && fail "$ext: a temporary file was left"
  case $ext in
    webm | mp4)
      probe=$(ffprobe -v error -count_frames -show_entries format=duration:stream=nb_read_frames,display_aspect_ratio \
        -of default=noprint_wrappers=1 "$file")
      frames=$(sed -n 's/^nb_read_frames=//p' <<<"$probe")
      seconds=$(sed -n 's/^duration=//p' <<<"$probe")
      aspect=$(sed -n 's/^display_aspect_ratio=//p' <<<"$probe")
      [ "$frames" = 50 ] || fail "$ext: $frames frames, not 50"
      near "$seconds" 0.98 0.01 || fail "$ext: lasts $seconds s, not 0.98"
      # WebM keeps the display size in whole pixels: 533 x 400.
      case $ext:$aspect in webm:533:400 | mp4:4:3) ;; *) fail "$ext: display aspect $aspect, not 4:3" ;; esac
      ;;
    gif)
      frames=$(identify "$file" | wc -l)
      centis=$(identify -format '%T\n' "$file" | awk '{ s += $1 } END { print s }')
      size=$(identify -format '%wx%h\n' "$file" | head -n 1)
      [ "$frames" -gt 45 ] && [ "$frames" -le 50 ] || fail "gif: $frames frames"
      near "$centis" 98 1 || fail "gif: delays add up to $centis cs, not 98"
      # No aspect ratio in a GIF: the rows stretched for 4:3, as the window shows them.
      [ "$size" = 640x480 ] || fail "gif: size $size, not 640x480"
      ;;
    webp)
      info=$(webpmux -info "$file")
      frames=$(awk '/^ *[0-9]+:/ { n++ } END { print n }' <<<"$info")
      millis=$(awk '/^ *[0-9]+:/ { s += $7 } END { print s }' <<<"$info")
      [ "$frames" = 50 ] || fail "webp: $frames frames, not 50"
      grep -q 'Canvas size: 640 x 480' <<<"$info" || fail "webp: not 640 x 480: $(head -n 1 <<<"$info")"
      near "$millis" 980 1 || fail "webp: durations add up to $millis ms, not 980"
      ;;
  esac
  # The lossless formats end on the screenshot, to the pixel.
  case $ext in
    gif | webp) convert "$file" -coalesce "$dir/frame_%03d.png" && last=$(ls "$dir"/frame_*.png | tail -n 1) ;;
    webm) ffmpeg -v error -i "$file" -vf 'select=eq(n\,49)' -frames:v 1 "$dir/frame_last.png" && last=$dir/frame_last.png ;;
    mp4)
      # Made at twice the size, so that yuv420p keeps the outlines' colours.
      ffmpeg -v error -i "$file" -vf 'select=eq(n\,49)' -frames:v 1 "$dir/frame_last.png"
      convert "$dir/shot_$ext.png" -sample 200% "$dir/shot_big.png"
      psnr=$(ffmpeg -v info -i "$dir/frame_last.png" -i "$dir/shot_big.png" -lavfi psnr -f null - 2>&1 |
        sed -n 's/.*PSNR.* average:\([0-9.]*\).*/\1/p')
      awk -v p="$psnr" 'BEGIN { exit !(p >= 45) }' || fail "mp4: last frame only ${psnr:-?} dB from the screenshot"
      last=
      ;;
  esac
  if [ -n "$last" ]; then
    # The screenshot scaled as the recording is: each pixel the one under its centre.
    size=$(identify -format '%wx%h' "$last")
    convert "$dir/shot_$ext.png" -sample "$size!" "$dir/shot_scaled.png"
    d=$(differing "$last" "$dir/shot_scaled.png")
    [ "$d" = 0 ] || fail "$ext: last frame differs from the screenshot in $d pixels"
  fi
  rm -f "$dir"/frame_*.png
done

# A pause is a held picture: 10 frames, a pause until 5 s, 40 more frames.
run --keys=10:CTRL+S,@5:a,50:STOP --record="$dir/pause.mp4" || fail "pause: exit code $?"
probe=$(ffprobe -v error -count_frames -show_entries format=duration:stream=nb_read_frames -of default=noprint_wrappers=1 \
  "$dir/pause.mp4")
[ "$(sed -n 's/^nb_read_frames=//p' <<<"$probe")" = 50 ] || fail "pause: not 50 frames: $probe"
near "$(sed -n 's/^duration=//p' <<<"$probe")" 5.8 0.05 || fail "pause: not 5.8 s long: $probe"

# The machine's own pixels, and MP4 as small when asked.
run --keys=5:STOP --record="$dir/own.gif" --record-scale=1 --aspect=square || fail "own pixels: exit code $?"
[ "$(identify -format '%wx%h\n' "$dir/own.gif" | head -n 1)" = 640x400 ] || fail "--aspect=square is not 640x400"
run --keys=5:STOP --record="$dir/small.mp4" --record-scale=1 || fail "small mp4: exit code $?"
[ "$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$dir/small.mp4")" = 640,400 ] ||
  fail "mp4 at --record-scale=1 is not 640x400"

# Twice the size, rows stretched for 4:3.
run --keys=5:STOP --record="$dir/big.gif" --record-scale=2 || fail "scale 2: exit code $?"
[ "$(identify -format '%wx%h\n' "$dir/big.gif" | head -n 1)" = 1280x960 ] || fail "scale 2 is not 1280x960"

# At most 10 frames a second: 50 program frames of 1.96 cs in 10 frames of
# 10 cs or a little more (the last one ends with the run: 0.98 s in all),
# ending on the screenshot; 0 is no rate.
run --keys=50:STOP --record="$dir/ten.gif" --record-fps=10 --screenshot="$dir/ten.png" || fail "fps 10: exit code $?"
[ "$(identify -format '%T ' "$dir/ten.gif")" = "10 10 11 10 10 10 10 11 10 6 " ] ||
  fail "fps 10: delays $(identify -format '%T ' "$dir/ten.gif")"
convert "$dir/ten.gif" -coalesce "$dir/ten_%02d.png"
convert "$dir/ten.png" -sample '640x480!' "$dir/ten_shot.png"
[ "$(differing "$dir/ten_09.png" "$dir/ten_shot.png")" = 0 ] || fail "fps 10: the last frame is not the screenshot"
err=$("$bin" --display=headless --record="$dir/zero.gif" --record-fps=0 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 2 ] || fail "fps 0: exit code $rc"
grep -q -- "--record-fps" <<<"$err" || fail "fps 0: message '$err'"

# Progress: nothing on a stderr that is not a terminal (nor any encoder's
# talk), a bar with frames, seconds and the time left on one that is.
err=$("$bin" --display=headless --keys=20:STOP --record="$dir/quiet.webm" 2>&1 >/dev/null </dev/null)
[ -z "$err" ] || fail "stderr not a terminal, yet: $err"
if command -v script >/dev/null; then
  # The bar counts to the run's end where the key script says it: a frame,
  # a time, else the time limit; one summary line when the file is in place.
  while IFS='|' read -r keys pattern; do
    shown=$(script -q -e -c "'$bin' --display=headless --keys=$keys --record='$dir/bar.webm' </dev/null" /dev/null |
      tr '\r' '\n')
    grep -Eq "^recording \[#*\.*\] $pattern, about [0-9]+ s left" <<<"$shown" ||
      fail "--keys=$keys: no progress bar like '$pattern': $(tail -c 300 <<<"$shown")"
    frames=$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$dir/bar.webm")
    size=$(stat -c %s "$dir/bar.webm")
    summary=$(sed 's/\x1b\[K//g' <<<"$shown" | grep -a '^crawlers: recorded')
    [ "$(wc -l <<<"$summary")" = 1 ] && grep -Eq "^crawlers: recorded '$dir/bar.webm': $frames frames, [0-9.]+ s, [0-9.]+ (KB|MB)" \
      <<<"$summary" || fail "--keys=$keys: summary '$summary' ($frames frames, $size bytes)"
  done <<EOF2
400:STOP|[0-9]+ of 400 frames, [0-9.]+ s
10:CTRL+S,@1.5:a,@4:b|[0-9]+ frames, [0-9.]+ s of 4 s
EOF2
fi

# A name of no known format: exit 2, the formats listed, nothing written.
err=$("$bin" --display=headless --record="$dir/run.png" 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 2 ] || fail "unknown extension: exit code $rc"
grep -q '\.gif, \.webm, \.mp4, \.webp' <<<"$err" || fail "unknown extension: formats not listed: $err"
[ -e "$dir/run.png" ] && fail "unknown extension: a file was written"

# A folder that cannot be written: exit 1 before the run (a key script that
# would run for three minutes is never started).
err=$("$bin" --display=headless --record="$dir/none/run.gif" 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 1 ] || fail "missing folder: exit code $rc"
grep -q "cannot write $dir/none/run.gif" <<<"$err" || fail "missing folder: message '$err'"

# A killed run leaves no file under the target's name. The whole three
# minutes in VP9 take far longer than the wait for the temporary file.
mkdir "$dir/killed"
"$bin" --display=headless --record="$dir/killed/run.webm" </dev/null >/dev/null 2>&1 &
pid=$!
partLanded() { find "$dir/killed" -name '*.part-*' | grep -q .; }
wait_for 5 partLanded
kill -9 "$pid"
wait "$pid" 2>/dev/null
pid=
[ -e "$dir/killed/run.webm" ] && fail "killed run: run.webm exists"
find "$dir/killed" -name '.run.webm.part-*' | grep -q . || fail "killed run: no temporary file seen: $(ls -A "$dir/killed")"

finish_checks "all record checks passed"
