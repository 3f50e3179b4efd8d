#!/usr/bin/env bash
# animgraph optimize --lossy=N beside gifsicle -O3 --lossy=N: size and PSNR
# of the coalesced frames against the input's (ImageMagick's compare, over
# every pixel of every frame). "ours at equal PSNR" is the largest N of a ladder whose
# PSNR is at least gifsicle's at that N, and its size.
#
# Files: the arguments, else the three bench-optimize files (made by
# bench/optimize_size.sh in $BUILD_DIR/bench-optimize/). LOSSY_N picks the
# tolerances (default "20 80 200").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
animgraph="$build/animgraph"
for tool in convert compare gifsicle; do
  command -v "$tool" >/dev/null || { echo "bench-lossy: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
[ -x "$animgraph" ] || { echo "bench-lossy: $animgraph was not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  out="$build/bench-optimize"
  if [ ! -f "$out/photo-pan.gif" ]; then
    BUILD_DIR="$build" BENCH_FILES_ONLY=1 "$root/bench/optimize_size.sh"
  fi
  files=("$out/screen-recording.gif" "$out/cartoon.gif" "$out/photo-pan.gif")
fi

# The PSNR of all coalesced frames: each frame's mean squared error (compare
# -metric MSE, normalized, in brackets), their mean, in dB. The same figure
# as compare -metric PSNR of the frames stacked into one picture, which
# ImageMagick refuses past its height limit.
psnr() {
  local a=$1 b=$2 t f
  t=$(mktemp -d "$work/psnr.XXXX")
  convert "$a" -coalesce "$t/a_%05d.png"
  convert "$b" -coalesce "$t/b_%05d.png"
  for f in "$t"/a_*.png; do
    # compare answers on stderr and exits 1 when the pictures differ.
    compare -metric MSE "$f" "$t/b_${f##*/a_}" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true
    echo
  done | awk 'NF { s += $1; n++ } END { m = s / n; if (m == 0) print "inf"; else printf "%.2f\n", -10 * log(m) / log(10) }'
  rm -rf "$t"
}
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a == "inf" || (b != "inf" && a + 0 >= b + 0)) }'; }
percent() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f%%", (a / b - 1) * 100 }'; }
ladder="1 2 3 4 6 8 10 12 15 20 25 30 35 40 45 50 55 60 70 80 90 100 120 140 160 200 250 300 350 400 441"

printf '%-20s %4s %9s %7s %9s %7s %8s %6s %9s %8s\n' file N ours PSNR gifsicle PSNR "vs gifs" "eq. N" "eq. size" "vs gifs"
for gif in "${files[@]}"; do
  name=$(basename "$gif" .gif)
  "$animgraph" optimize -q "$gif" "$work/lossless.gif"
  # The ladder's PSNR and size by N, each measured once per file.
  declare -A step_psnr=() step_size=()
  for n in ${LOSSY_N:-20 80 200}; do
    "$animgraph" optimize -q --lossy="$n" "$gif" "$work/ours.gif"
    gifsicle -O3 --lossy="$n" "$gif" -o "$work/theirs.gif" 2>/dev/null
    ours=$(stat -c %s "$work/ours.gif")
    theirs=$(stat -c %s "$work/theirs.gif")
    ours_psnr=$(psnr "$gif" "$work/ours.gif")
    theirs_psnr=$(psnr "$gif" "$work/theirs.gif")
    # The largest N of the ladder at gifsicle's PSNR or better (lossless
    # when none is).
    eq_n=0 eq_size=$(stat -c %s "$work/lossless.gif")
    for m in $ladder; do
      if [ -z "${step_psnr[$m]:-}" ]; then
        "$animgraph" optimize -q --lossy="$m" "$gif" "$work/eq.gif"
        step_psnr[$m]=$(psnr "$gif" "$work/eq.gif") step_size[$m]=$(stat -c %s "$work/eq.gif")
      fi
      at_least "${step_psnr[$m]}" "$theirs_psnr" || break
      eq_n=$m eq_size=${step_size[$m]}
    done
    printf '%-20s %4d %9d %7s %9d %7s %8s %6d %9d %8s\n' "$name" "$n" "$ours" "$ours_psnr" "$theirs" "$theirs_psnr" \
      "$(percent "$ours" "$theirs")" "$eq_n" "$eq_size" "$(percent "$eq_size" "$theirs")"
  done
done
