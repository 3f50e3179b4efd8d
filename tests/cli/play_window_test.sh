#!/bin/sh
# `animgraph play FILE` in a real window under Xvfb: the window's size (the
# image times --scale, at least 64 x 64), the picture drawn scaled over the
# face grey, and the error without a display.
#   play_window_test.sh ANIMGRAPH SOURCE_DIR
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
set -u
animgraph=$1
data=$2/tests/data/corpus
glyphs=$2/app/glyphs
for tool in Xvfb xdotool xwininfo import convert compare; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/deps.sh installs xvfb, xdotool, x11-apps, imagemagick)"
    exit 77
  fi
done

work=$(mktemp -d)
pids=
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Without a display: a clear error that points to --headless.
env -u DISPLAY -u WAYLAND_DISPLAY ANIMGRAPH_BACKEND= "$animgraph" play "$data/animated-red-blue.gif" 2>"$work/err" && fail "play without a display succeeded"
grep -q "^animgraph: .*animated-red-blue.gif: .*--headless" "$work/err" || fail "no display, but: $(cat "$work/err")"

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids="$pids $!"
i=0
while [ ! -s "$work/display" ]; do
  i=$((i + 1)); [ $i -gt 50 ] && fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY

# Starts play with its arguments; sets wid to its window.
play() {
  name=$1
  shift
  ANIMGRAPH_BACKEND=sdl "$animgraph" play "$@" >"$work/play.log" 2>&1 &
  pids="$pids $!"
  wid=
  i=0
  while [ -z "$wid" ]; do
    i=$((i + 1)); [ $i -gt 50 ] && fail "no window for $name: $(cat "$work/play.log")"
    sleep 0.1
    wid=$(xdotool search --name "^$name - animgraph\$" 2>/dev/null | head -n 1)
  done
}
size() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

play animated-red-blue.gif --scale 3 "$data/animated-red-blue.gif"
[ "$(size "$wid")" = "192x144" ] || fail "--scale 3 of 64x48 gave $(size "$wid")"
sleep 0.3
import -window "$wid" "$work/shot.png" || fail "no screenshot"
# What the window shows is one of the composed frames, three times larger.
"$animgraph" frames --background c0c0c0 "$data/animated-red-blue.gif" "$work/frames" >/dev/null || fail "frames failed"
matched=
for f in "$work"/frames/frame_*.png; do
  convert "$f" -sample 300% "$work/big.png"
  if [ "$(compare -metric AE "$work/shot.png" "$work/big.png" null: 2>&1)" = "0" ]; then matched=$f; fi
done
[ -n "$matched" ] || fail "the window shows none of the frames scaled by 3"

# A small picture: the window keeps 64 x 64, the picture at the top left on the face grey.
play kinekey2_hover.gif "$glyphs/kinekey2_hover.gif"
[ "$(size "$wid")" = "64x64" ] || fail "a 32x32 picture gave a $(size "$wid") window"
import -window "$wid" "$work/small.png"
[ "$(convert "$work/small.png" -crop 32x32+32+32 +repage -format '%[fx:maxima-minima < 0.001 && abs(mean-192/255) < 0.001 ? 1 : 0]' info:)" = "1" ] ||
  fail "the area beside a small picture is not the face grey"
echo "ok: window sizes, the picture scaled, the error without a display"
