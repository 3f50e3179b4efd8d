#!/usr/bin/env bash
# Sizes after `animgraph optimize` beside gifsicle -O2 and -O3 and the input,
# on animations ImageMagick makes from generated content: a screen recording
# (a window with typing and a moving pointer), a cartoon (flat colors, moving
# shapes) and a photographic loop (a plasma picture panned under a crop).
# Every frame is written whole, as a recorder would, so there is something
# to optimize. The files land in $BUILD_DIR/bench-optimize/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
animgraph="$build/animgraph"
out="$build/bench-optimize"
for tool in convert gifsicle; do
  command -v "$tool" >/dev/null || { echo "bench-optimize: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
[ -x "$animgraph" ] || { echo "bench-optimize: $animgraph was not built" >&2; exit 1; }
font=DejaVu-Sans-Mono
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Screen recording: 320x200, a window, a line typed one character per frame,
# the pointer travelling over the window, a blinking caret.
make_screen() {
  local text="The quick brown fox jumps over the lazy dog; 0123456789"
  local n=${#text} i
  for ((i = 0; i <= n; i += 1)); do
    local typed=${text:0:i}
    local px=$((40 + i * 4)) py=$((150 - i))
    local caret=""
    if ((i % 2 == 0)); then caret="rectangle $((16 + i * 5)),96 $((17 + i * 5)),108"; fi
    convert -size 320x200 xc:'#3a6ea5' \
      -fill '#d4d0c8' -draw "rectangle 8,8 311,191" \
      -fill '#0a246a' -draw "rectangle 11,11 308,28" \
      -fill white -font "$font" -pointsize 11 -draw "text 16,24 'notes.txt - Editor'" \
      -fill white -draw "rectangle 14,34 305,185" \
      -fill black -draw "text 16,50 'Dear reader,'" -draw "text 16,66 'this line was here before.'" \
      -draw "text 16,106 '${typed}'" ${caret:+-draw "$caret"} \
      -fill black -draw "polygon $px,$py $px,$((py + 16)) $((px + 4)),$((py + 12)) $((px + 11)),$((py + 12))" \
      -fill white -draw "polygon $((px + 1)),$((py + 3)) $((px + 1)),$((py + 13)) $((px + 4)),$((py + 10)) $((px + 8)),$((py + 11))" \
      "$work/screen_$(printf %03d "$i").png"
  done
  convert -delay 10 -loop 0 "$work"/screen_*.png "$out/screen-recording.gif"
}

# Cartoon: 240x160, sky, ground, a sun, a bouncing ball and a sliding box.
make_cartoon() {
  local i
  for ((i = 0; i < 40; i += 1)); do
    local bx=$((10 + i * 5)) by=$((110 - (i % 10) * (10 - i % 10) * 3))
    local sx=$((200 - i * 4))
    convert -size 240x160 xc:'#87ceeb' \
      -fill '#3cb043' -draw "rectangle 0,120 239,159" \
      -fill '#ffd700' -draw "circle 200,30 200,48" \
      -fill '#8b4513' -draw "rectangle $sx,100 $((sx + 24)),124" \
      -fill '#e0115f' -draw "circle $bx,$by $((bx + 10)),$by" \
      -fill white -draw "ellipse $((40 + i)),35 25,10 0,360" \
      "$work/cartoon_$(printf %03d "$i").png"
  done
  convert -delay 8 -loop 0 "$work"/cartoon_*.png "$out/cartoon.gif"
}

# Photographic loop: a 400x300 plasma picture, a 200x150 crop panning over it.
make_photo() {
  convert -seed 7 -size 400x300 plasma:fractal -blur 0x1 "$work/plasma.png"
  local i
  for ((i = 0; i < 30; i += 1)); do
    convert "$work/plasma.png" -crop "200x150+$((i * 6))+$((i * 4))" +repage "$work/photo_$(printf %03d "$i").png"
  done
  convert -delay 6 -loop 0 "$work"/photo_*.png "$out/photo-pan.gif"
}

make_screen
make_cartoon
make_photo
# bench/lossy_bench.sh asks for the files only.
[ -n "${BENCH_FILES_ONLY:-}" ] && exit 0

printf '%-20s %10s %10s %12s %12s %10s %10s\n' file input animgraph "gifsicle-O2" "gifsicle-O3" "vs -O2" "vs -O3"
for gif in "$out/screen-recording.gif" "$out/cartoon.gif" "$out/photo-pan.gif"; do
  name=$(basename "$gif" .gif)
  "$animgraph" optimize "$gif" "$out/$name.animgraph.gif" >/dev/null
  gifsicle -O2 "$gif" -o "$out/$name.O2.gif" 2>/dev/null
  gifsicle -O3 "$gif" -o "$out/$name.O3.gif" 2>/dev/null
  input=$(stat -c %s "$gif")
  ours=$(stat -c %s "$out/$name.animgraph.gif")
  o2=$(stat -c %s "$out/$name.O2.gif")
  o3=$(stat -c %s "$out/$name.O3.gif")
  ratio=$(awk -v a="$ours" -v b="$o2" 'BEGIN { printf "%+.1f%%", (a / b - 1) * 100 }')
  ratio3=$(awk -v a="$ours" -v b="$o3" 'BEGIN { printf "%+.1f%%", (a / b - 1) * 100 }')
  printf '%-20s %10d %10d %12d %12d %10s %10s\n' "$name" "$input" "$ours" "$o2" "$o3" "$ratio" "$ratio3"
done

# The public test suites (CORPUS, by default ../shared/corpus beside the
# source tree, else the copies in tests/data/corpus): every GIF that loads is
# optimized and played against its input (same pictures, same time, same
# loop count); sizes beside gifsicle -O3 and -O2, with the total and the
# files above -O3. Files gifsicle cannot read or whose playback it changes
# are left out.
corpus=${CORPUS:-}
if [ -z "$corpus" ]; then
  if [ -d "$root/../shared/corpus" ]; then corpus="$root/../shared/corpus"; else corpus="$root/tests/data/corpus"; fi
fi
player="$build/animgraph_optimize_corpus"
[ -x "$player" ] || { echo "bench-optimize: $player was not built" >&2; exit 1; }
echo
echo "corpus: $corpus"
find "$corpus" -name '*.gif' -type f | sort >"$work/list"
xargs -d '\n' "$player" <"$work/list" >"$work/ours"
while read -r file input ours play ms; do
  [ "$ours" = - ] && continue
  gifsicle -O3 "$file" -o "$work/O3.gif" 2>/dev/null || continue
  gifsicle -O2 "$file" -o "$work/O2.gif" 2>/dev/null || continue
  # Only where gifsicle keeps the playback too: its sizes mean nothing otherwise.
  [ "$("$player" --same "$file" "$work/O3.gif")" = same ] && [ "$("$player" --same "$file" "$work/O2.gif")" = same ] || continue
  echo "$file $input $ours $(stat -c %s "$work/O2.gif") $(stat -c %s "$work/O3.gif") $play $ms"
done <"$work/ours" >"$out/corpus.txt"
awk -v root="$corpus/" '
  { n++; input += $2; ours += $3; o2 += $4; o3 += $5; if ($6 != "same") bad++
    if ($3 > $5) { above++; rows = rows sprintf("  %-60s %8d %8d %8d %6.3f\n", substr($1, length(root) + 1), $2, $3, $5, $3 / $5) }
    if ($3 > $2) larger++ }
  END {
    printf "%d files: input %d, animgraph %d, gifsicle -O2 %d, -O3 %d: %.3f x -O2, %.3f x -O3\n", n, input, ours, o2, o3, ours / o2, ours / o3
    printf "playback changed: %d, larger than the input: %d, above -O3: %d\n", bad, larger, above
    if (above) printf "  %-60s %8s %8s %8s %6s\n%s", "file", "input", "ours", "-O3", "ratio", rows
  }' "$out/corpus.txt"

# Time: `animgraph optimize` (the default steps) against `gifsicle -O2`,
# wall clock, the two run in turn RUNS times (default 11) and the median
# taken, per bench file and for the corpus files above as one total (the
# median of CORPUS_RUNS totals, default 3). BENCH_CPUS=4,5 pins both to
# those cores (taskset). Both run on one thread.
runs=${RUNS:-11}
corpus_runs=${CORPUS_RUNS:-3}
pin=()
if [ -n "${BENCH_CPUS:-}" ]; then pin=(taskset -c "$BENCH_CPUS"); fi
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Microseconds one command takes, its output dropped.
elapsed() {
  local start=${EPOCHREALTIME/./}
  "${pin[@]}" "$@" >/dev/null 2>&1
  echo $((${EPOCHREALTIME/./} - start))
}
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
echo
printf '%-20s %12s %12s %8s   (wall ms, median of %d interleaved runs%s)\n' file animgraph "gifsicle-O2" ratio "$runs" \
  "${BENCH_CPUS:+, cores $BENCH_CPUS}"
time_pair() {
  local name=$1 ours theirs
  shift
  : >"$work/t_ours"
  : >"$work/t_theirs"
  for ((r = 0; r < runs; r += 1)); do
    elapsed "$animgraph" optimize -q "$1" "$work/t.gif" >>"$work/t_ours"
    elapsed gifsicle -O2 "$1" -o "$work/t.gif" >>"$work/t_theirs"
  done
  ours=$(median <"$work/t_ours")
  theirs=$(median <"$work/t_theirs")
  printf '%-20s %12s %12s %8s\n' "$name" "$(ms "$ours")" "$(ms "$theirs")" "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
}
for gif in "$out/screen-recording.gif" "$out/cartoon.gif" "$out/photo-pan.gif"; do
  time_pair "$(basename "$gif" .gif)" "$gif"
done
: >"$work/t_ours"
: >"$work/t_theirs"
for ((r = 0; r < corpus_runs; r += 1)); do
  ours=0 theirs=0
  while read -r file _; do
    ours=$((ours + $(elapsed "$animgraph" optimize -q "$file" "$work/t.gif")))
    theirs=$((theirs + $(elapsed gifsicle -O2 "$file" -o "$work/t.gif")))
  done <"$out/corpus.txt"
  echo "$ours" >>"$work/t_ours"
  echo "$theirs" >>"$work/t_theirs"
done
ours=$(median <"$work/t_ours")
theirs=$(median <"$work/t_theirs")
printf '%-20s %12s %12s %8s   (%d files, median of %d totals)\n' corpus "$(ms "$ours")" "$(ms "$theirs")" \
  "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')" "$(wc -l <"$out/corpus.txt")" "$corpus_runs"

# Lossy: ours --lossy=N beside gifsicle -O3 --lossy=N, size and PSNR.
BUILD_DIR="$build" "$root/bench/lossy_bench.sh"
