#!/bin/sh
# Runs the example programs: gif_frames on a real file, read against
# gifsicle; png_to_gif on two flat pictures made with ImageMagick, its output
# read by gifsicle and drawn back by the animgraph command pixel for pixel.
# Usage: examples_test.sh BUILD_DIR FIXTURE.gif
set -eu
build=$1 fixture=$2
for tool in gifsicle convert compare; do
  command -v $tool >/dev/null 2>&1 || { echo "examples_test: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
complain() { echo "examples_test: $*" >&2; fail=1; }

# gif_frames: the frame count and every delay, as gifsicle reads them.
"$build/examples/gif_frames" "$fixture" >"$work/frames.txt"
cat "$work/frames.txt"
count=$(gifsicle --info "$fixture" | sed -n '1s/.* \([0-9]*\) images*$/\1/p')
head -1 "$work/frames.txt" | grep -q ", $count frames\$" || complain "gif_frames does not count $count frames"
ours=$(sed -n 's/.*delay \([0-9]*\)\/100 s.*/\1/p' "$work/frames.txt" | tr '\n' ' ')
theirs=$(gifsicle --info "$fixture" | sed -n 's/.*delay \([0-9.]*\)s.*/\1/p' |
  awk '{ printf "%d ", $1 * 100 + 0.5 }')
[ "$ours" = "$theirs" ] || complain "delays: gif_frames says '$ours', gifsicle '$theirs'"

# png_to_gif: few colors, so reducing them loses nothing.
convert -size 40x30 xc:red -fill blue -draw 'rectangle 5,5 20,20' "PNG24:$work/a.png"
convert -size 40x30 xc:yellow +antialias -fill '#102030' -draw 'circle 20,15 20,5' "PNG24:$work/b.png"
"$build/examples/png_to_gif" "$work/out.gif" 7 "$work/a.png" "$work/b.png"
info=$(gifsicle --info "$work/out.gif")
echo "$info" | grep -q '2 images' || complain "png_to_gif did not write 2 frames: $info"
echo "$info" | grep -q 'loop forever' || complain "png_to_gif's animation does not loop"
[ "$(echo "$info" | grep -c 'delay 0.07s')" = 2 ] || complain "png_to_gif's frames lack the delay of 7: $info"
"$build/animgraph" frames "$work/out.gif" "$work/drawn"
for pair in a:frame_000 b:frame_001; do
  differ=$(compare -metric AE "$work/${pair%%:*}.png" "$work/drawn/${pair#*:}.png" null: 2>&1 || true)
  [ "$differ" = 0 ] || complain "${pair#*:} differs from ${pair%%:*}.png in $differ pixels"
done
exit $fail
