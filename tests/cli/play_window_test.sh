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
. "$(dirname "$0")/../support/x11.sh"
require_tools Xvfb xdotool xwininfo import convert compare

# Without a display: a clear error that points to --headless.
env -u DISPLAY -u WAYLAND_DISPLAY ANIMGRAPH_BACKEND= "$animgraph" play "$data/animated-red-blue.gif" 2>"$work/err" && fail "play without a display succeeded"
grep -q "^animgraph: .*animated-red-blue.gif: .*--headless" "$work/err" || fail "no display, but: $(cat "$work/err")"

start_xvfb -screen 0 640x480x24

# Starts play with its arguments; sets wid to its window.
play() {
  name=$1
  shift
  ANIMGRAPH_BACKEND=sdl "$animgraph" play "$@" >"$work/play.log" 2>&1 &
  pids="$pids $!"
  wait_window "^$name - animgraph\$" "$work/play.log"
}
size() { window_size "$1"; }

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
