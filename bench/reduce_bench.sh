#!/usr/bin/env bash
# Color reduction, quality and speed: `animgraph convert` against
# ImageMagick's `convert -colors 256`, whole command against whole command
# (reading the PNG, reducing, writing the GIF), on 1920x1080 pictures that
# ImageMagick makes itself, so every machine times the same pixels:
#   plasma  plasma:fractal with seed 1 (fine detail, many colors)
#   rose    ImageMagick's built-in photograph rose: scaled up (smooth, photographic)
# PSNR is ImageMagick's `compare -metric PSNR` of each GIF against its source.
# Times are medians of ROUNDS rounds (default 7); within a round the commands
# take turns, so a busy moment of the machine hits all of them alike.
# ImageMagick runs with its default threads, and once more limited to one;
# animgraph uses one.
#
#   ANIMGRAPH=build/animgraph ROUNDS=7 bench/reduce_bench.sh
set -euo pipefail

ANIMGRAPH=${ANIMGRAPH:-build/animgraph}
ROUNDS=${ROUNDS:-7}
for tool in convert compare; do
  "$tool" -version 2>/dev/null | grep ImageMagick >/dev/null || { echo "reduce_bench: needs ImageMagick's $tool" >&2; exit 1; }
done
[ -x "$ANIMGRAPH" ] || { echo "reduce_bench: no $ANIMGRAPH (build first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -seed 1 -size 1920x1080 plasma:fractal -depth 8 "$work/plasma.png"
convert rose: -resize '1920x1080!' -depth 8 "$work/rose.png"

# name | dither | command (SRC and OUT are replaced)
contenders=(
  "animgraph octree|none|$ANIMGRAPH convert --method octree --bits 8 --dither nearest SRC OUT"
  "animgraph octree|floyd-steinberg|$ANIMGRAPH convert --method octree --bits 8 --dither floyd-steinberg SRC OUT"
  "animgraph webcube|none|$ANIMGRAPH convert --method webcube --dither nearest SRC OUT"
  "animgraph webcube|floyd-steinberg|$ANIMGRAPH convert --method webcube --dither floyd-steinberg SRC OUT"
  "convert -colors 256|none|convert SRC +dither -colors 256 OUT"
  "convert -colors 256|floyd-steinberg|convert SRC -dither FloydSteinberg -colors 256 OUT"
  "convert, 1 thread|none|convert -limit thread 1 SRC +dither -colors 256 OUT"
  "convert, 1 thread|floyd-steinberg|convert -limit thread 1 SRC -dither FloydSteinberg -colors 256 OUT"
)

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

threads=$(convert -list resource 2>/dev/null | awk '/Thread/ { print $2 }')
echo "ImageMagick: $(convert -version | head -1 | sed 's/^Version: //'), $threads threads by default; $(nproc) cores"
echo "$ROUNDS rounds, median wall time of the whole command"
echo
printf '%-8s %-22s %-16s %8s %9s %11s\n' picture command dither "PSNR dB" "time s" "IM/this"
for picture in plasma rose; do
  src="$work/$picture.png"
  declare -A times=()
  for ((round = 0; round < ROUNDS; ++round)); do
    for i in "${!contenders[@]}"; do
      IFS='|' read -r _ _ command <<<"${contenders[$i]}"
      command=${command//SRC/$src}
      command=${command//OUT/$work/out$i.gif}
      start=$EPOCHREALTIME
      $command
      end=$EPOCHREALTIME
      times[$i]+="$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') "
    done
  done
  declare -A median_of=() psnr_of=()
  for i in "${!contenders[@]}"; do
    median_of[$i]=$(tr ' ' '\n' <<<"${times[$i]}" | grep . | median)
    psnr_of[$i]=$(compare -metric PSNR "$src" "$work/out$i.gif" null: 2>&1 || true)
  done
  for i in "${!contenders[@]}"; do
    IFS='|' read -r name dither _ <<<"${contenders[$i]}"
    # ImageMagick's default-thread row with the same dithering.
    reference=4
    [ "$dither" = none ] || reference=5
    ratio=$(awk -v a="${median_of[$reference]}" -v b="${median_of[$i]}" 'BEGIN { printf "%.2fx", a / b }')
    printf '%-8s %-22s %-16s %8.2f %9.3f %11s\n' "$picture" "$name" "$dither" "${psnr_of[$i]}" "${median_of[$i]}" "$ratio"
  done
  unset times median_of psnr_of
  echo
done
echo "IM/this: the time of convert -colors 256 (default threads, same dithering) over this row's."
