#!/usr/bin/env bash
# Color reduction, quality and speed: `animgraph convert` against
# ImageMagick's `convert -colors 256` and pngquant (256 colors), whole command
# against whole command (reading the PNG, reducing, writing the GIF; pngquant
# writes a paletted PNG), on pictures that ImageMagick makes itself, so every
# machine times the same pixels:
#   plasma  plasma:fractal with seed 1, 1920x1080 (fine detail, many colors)
#   rose    ImageMagick's built-in photograph rose: scaled to 1920x1080 (smooth, photographic)
#   rose512 the same photograph at 512x512
#   rose320 the same photograph at 320x240
# and on real photographs where this machine has them (they are not shipped
# with the repository, and a missing one is left out):
#   board   a photograph of the STM32F3 Discovery board, 720x477, from the
#           assets of the Rust Embedded Book (rust-embedded/book), as installed
#           with the Rust toolchain's documentation
#   sky     the sky, sea and pier photograph of Eclipse Jetty's demo pages
#           (jetty-home, images/jetty-pic.png), 900x277, as installed with the
#           Google Cloud SDK
# PHOTOS="name=FILE ..." adds others. PSNR is ImageMagick's `compare -metric PSNR` of each GIF against its source.
# Times are medians of ROUNDS rounds (default 7); within a round the commands
# take turns, so a busy moment of the machine hits all of them alike.
# ImageMagick runs with its default threads, and once more limited to one;
# animgraph uses one.
#
#   ANIMGRAPH=build/animgraph ROUNDS=7 bench/reduce_bench.sh
set -euo pipefail

ANIMGRAPH=${ANIMGRAPH:-build/animgraph}
ROUNDS=${ROUNDS:-7}
command -v pngquant >/dev/null || { echo "reduce_bench: needs pngquant (scripts/deps.sh bench)" >&2; exit 1; }
for tool in convert compare; do
  "$tool" -version 2>/dev/null | grep ImageMagick >/dev/null || { echo "reduce_bench: needs ImageMagick's $tool" >&2; exit 1; }
done
[ -x "$ANIMGRAPH" ] || { echo "reduce_bench: no $ANIMGRAPH (build first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -seed 1 -size 1920x1080 plasma:fractal -depth 8 "$work/plasma.png"
convert rose: -resize '1920x1080!' -depth 8 "$work/rose.png"
convert rose: -resize '512x512!' -depth 8 "$work/rose512.png"
convert rose: -resize '320x240!' -depth 8 "$work/rose320.png"
pictures="rose320 rose512 rose plasma"
for photo in \
  "board=$(ls /root/.rustup/toolchains/*/share/doc/rust/html/embedded-book/assets/f3.jpg 2>/dev/null | head -1)" \
  "sky=/usr/lib/google-cloud-sdk/platform/google_appengine/google/appengine/tools/java/jetty12/jetty-home/modules/demo.d/root/images/jetty-pic.png" \
  ${PHOTOS:-}; do
  name=${photo%%=*} file=${photo#*=}
  [ -f "$file" ] || continue
  convert "$file" -alpha off -depth 8 "$work/$name.png"
  pictures+=" $name"
done

# name | dither | command (SRC and OUT are replaced; OUT ends in .gif, or in
# .png for pngquant)
contenders=(
  "animgraph quality|none|$ANIMGRAPH convert --method quality --dither nearest SRC OUT.gif"
  "animgraph quality|floyd-steinberg|$ANIMGRAPH convert --method quality --dither floyd-steinberg SRC OUT.gif"
  "animgraph octree|none|$ANIMGRAPH convert --method octree --bits 8 --dither nearest SRC OUT.gif"
  "animgraph octree|floyd-steinberg|$ANIMGRAPH convert --method octree --bits 8 --dither floyd-steinberg SRC OUT.gif"
  "convert -colors 256|none|convert SRC +dither -colors 256 OUT.gif"
  "convert -colors 256|floyd-steinberg|convert SRC -dither FloydSteinberg -colors 256 OUT.gif"
  "convert, 1 thread|none|convert -limit thread 1 SRC +dither -colors 256 OUT.gif"
  "pngquant 256|none|pngquant --nofs --force --output OUT.png 256 SRC"
  "pngquant 256|floyd-steinberg|pngquant --force --output OUT.png 256 SRC"
)

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

threads=$(convert -list resource 2>/dev/null | awk '/Thread/ { print $2 }')
echo "ImageMagick: $(convert -version | head -1 | sed 's/^Version: //'), $threads threads by default; $(nproc) cores"
echo "$ROUNDS rounds, median wall time of the whole command"
echo
printf '%-8s %-22s %-16s %8s %9s %11s\n' picture command dither "PSNR dB" "time s" "IM/this"
for picture in $pictures; do
  src="$work/$picture.png"
  declare -A times=()
  for ((round = 0; round < ROUNDS; ++round)); do
    for i in "${!contenders[@]}"; do
      IFS='|' read -r _ _ command <<<"${contenders[$i]}"
      command=${command//SRC/$src}
      command=${command//OUT/$work/out$i}
      start=$EPOCHREALTIME
      $command
      end=$EPOCHREALTIME
      times[$i]+="$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') "
    done
  done
  declare -A median_of=() psnr_of=()
  for i in "${!contenders[@]}"; do
    median_of[$i]=$(tr ' ' '\n' <<<"${times[$i]}" | grep . | median)
    out=$work/out$i.gif
    [ -f "$out" ] || out=$work/out$i.png
    psnr_of[$i]=$(compare -metric PSNR "$src" "$out" null: 2>&1 || true)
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
