#!/usr/bin/env bash
# Animations from many pictures: `animgraph convert` of a clip of PNG frames
# then `animgraph optimize` (Floyd-Steinberg, the default, and no
# dithering), against ffmpeg's palettegen + paletteuse (one palette for the
# clip; its default sierra2_4a dithering, and none). ffmpeg's GIF goes
# through the same `animgraph optimize` as well, for a fair size.
# Clips, 100 frames of 640x360 at 25 frames a second, rendered by ffmpeg so
# that every machine times the same pixels:
#   testsrc2    ffmpeg's test pattern (a still background, moving parts)
#   mandelbrot  ffmpeg's zoom into the Mandelbrot set (every pixel changes)
#   pan         ImageMagick's rose photograph at 1280x720, panned 4 pixels a frame
# PSNR is ffmpeg's psnr filter on RGB over all frames (the mean squared
# error of the whole clip), the GIF decoded by ffmpeg. Times are medians of
# ROUNDS rounds (default 5) of the whole commands, the contenders taking
# turns within a round, all pinned to the cores CORES (default 2,3).
#
#   ANIMGRAPH=build/animgraph ROUNDS=5 CORES=2,3 bench/clip_bench.sh
set -euo pipefail

ANIMGRAPH=${ANIMGRAPH:-build/animgraph}
ROUNDS=${ROUNDS:-5}
CORES=${CORES:-2,3}
command -v ffmpeg >/dev/null || { echo "clip_bench: needs ffmpeg (scripts/deps.sh bench)" >&2; exit 1; }
convert -version 2>/dev/null | grep ImageMagick >/dev/null || { echo "clip_bench: needs ImageMagick's convert" >&2; exit 1; }
[ -x "$ANIMGRAPH" ] || { echo "clip_bench: no $ANIMGRAPH (build first)" >&2; exit 1; }
ANIMGRAPH=$(realpath "$ANIMGRAPH")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }

mkdir -p "$work/testsrc2" "$work/mandelbrot" "$work/pan"
ff -f lavfi -i testsrc2=size=640x360:rate=25 -frames:v 100 "$work/testsrc2/f_%03d.png"
ff -f lavfi -i mandelbrot=size=640x360:rate=25 -frames:v 100 "$work/mandelbrot/f_%03d.png"
convert rose: -resize '1280x720!' -depth 8 "$work/rose.png"
ff -loop 1 -framerate 25 -i "$work/rose.png" -vf 'crop=640:360:4*n:180-n' -frames:v 100 -pix_fmt rgb24 \
  "$work/pan/f_%03d.png"

# name | dither | command; IN is the folder of frames, OUT the GIF written.
# animgraph's command is the whole way: convert, then optimize.
contenders=(
  "animgraph|floyd-steinberg|$ANIMGRAPH -q convert --delay 4 IN/f_*.png OUT.raw.gif && $ANIMGRAPH -q optimize OUT.raw.gif OUT"
  "animgraph|none|$ANIMGRAPH -q convert --dither nearest --delay 4 IN/f_*.png OUT.raw.gif && $ANIMGRAPH -q optimize OUT.raw.gif OUT"
  "ffmpeg|sierra2_4a|ffmpeg -nostdin -loglevel error -y -framerate 25 -i IN/f_%03d.png -vf palettegen OUT.pal.png && ffmpeg -nostdin -loglevel error -y -framerate 25 -i IN/f_%03d.png -i OUT.pal.png -lavfi paletteuse OUT"
  "ffmpeg|none|ffmpeg -nostdin -loglevel error -y -framerate 25 -i IN/f_%03d.png -vf palettegen OUT.pal.png && ffmpeg -nostdin -loglevel error -y -framerate 25 -i IN/f_%03d.png -i OUT.pal.png -lavfi paletteuse=dither=none OUT"
)
# The ffmpeg row each row's time is measured against: the same dithering or none.
reference_of=(2 3 2 3)

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
psnr() {
  ffmpeg -nostdin -i "$1" -framerate 25 -i "$2/f_%03d.png" \
    -lavfi '[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr' -f null - 2>&1 |
    sed -n 's/.*average:\([0-9.inf]*\).*/\1/p' | tail -1
}

echo "$(ffmpeg -version | head -1); $(nproc) cores, timed on cores $CORES"
echo "$ROUNDS rounds, median wall time of the whole commands"
echo
printf '%-11s %-10s %-16s %8s %11s %11s %8s %12s\n' clip tool dither "PSNR dB" "bytes" "optimized" "time s" "ffmpeg/this"
for clip in testsrc2 mandelbrot pan; do
  declare -A times=()
  for ((round = 0; round < ROUNDS; ++round)); do
    for i in "${!contenders[@]}"; do
      IFS='|' read -r _ _ command <<<"${contenders[$i]}"
      command=${command//IN/$work/$clip}
      command=${command//OUT/$work/out$i.gif}
      start=$EPOCHREALTIME
      taskset -c "$CORES" sh -c "$command"
      end=$EPOCHREALTIME
      times[$i]+="$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') "
    done
  done
  declare -A median_of=()
  for i in "${!contenders[@]}"; do median_of[$i]=$(tr ' ' '\n' <<<"${times[$i]}" | grep . | median); done
  for i in "${!contenders[@]}"; do
    IFS='|' read -r name dither _ <<<"${contenders[$i]}"
    out=$work/out$i.gif
    if [ "$name" = animgraph ]; then
      raw=$(stat -c %s "$work/out$i.gif.raw.gif")
    else
      raw=$(stat -c %s "$out")
      "$ANIMGRAPH" -q optimize "$out" "$work/opt$i.gif"
      out=$work/opt$i.gif
    fi
    ratio=$(awk -v a="${median_of[${reference_of[$i]}]}" -v b="${median_of[$i]}" 'BEGIN { printf "%.2fx", a / b }')
    printf '%-11s %-10s %-16s %8.2f %11d %11d %8.3f %12s\n' "$clip" "$name" "$dither" "$(psnr "$out" "$work/$clip")" \
      "$raw" "$(stat -c %s "$out")" "${median_of[$i]}" "$ratio"
  done
  unset times median_of
  echo
done
echo "bytes: as the tool writes the GIF; optimized: after animgraph optimize (animgraph's time includes it,"
echo "ffmpeg's does not). PSNR of the optimized GIF (the same pictures)."
echo "ffmpeg/this: the time of ffmpeg palettegen + paletteuse with the same dithering over this row's."
echo "The figures are taken on a shared machine; compare rows of one run only."
