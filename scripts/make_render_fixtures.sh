#!/usr/bin/env bash
# Regenerates the render fixtures in tests/data/render/ and the pictures they
# are expected to give in tests/data/render/expected/.
#
#   scripts/make_render_fixtures.sh            # fixtures and expected frames
#   scripts/make_render_fixtures.sh --expected # expected frames only, fixtures kept
#
# Frames are drawn with ImageMagick (flat colors, no antialiasing, so every
# color stays exact) and put together with gifsicle, which sets disposal,
# delays, offsets, transparency and interlacing per frame. The expected
# frames are ImageMagick's -coalesce of each file flattened onto the same
# background `animgraph frames` fills under it. The same is done for the
# corpus files listed in CORPUS below.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/tests/data/render
corpus=$root/tests/data/corpus
expected_only=false
[ "${1-}" = "--expected" ] && expected_only=true

for tool in convert gifsicle; do
  command -v "$tool" >/dev/null || { echo "make_render_fixtures: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# sprite NAME WxH BACKGROUND [FILL DRAW]... : one flat frame.
sprite() {
  local name=$1 size=$2 background=$3
  shift 3
  local args=()
  while [ $# -gt 0 ]; do
    args+=(-fill "$1" -draw "$2")
    shift 2
  done
  convert -size "$size" "xc:$background" +antialias "${args[@]}" +dither -strip "$work/$name.gif"
}

# A gifsicle merge of frames with the options given before each, written to
# the fixture; comments and application data of the pieces are dropped.
assemble() {
  local name=$1
  shift
  gifsicle -w --no-comments --no-extensions "$@" -o "$out/$name.gif"
}

# Per-frame gifsicle options, all of them every time: gifsicle carries an
# option on to the files after it.
frame() {  # frame FILE X,Y DISPOSAL DELAY TRANSPARENT|- interlace|-
  local file=$1 position=$2 disposal=$3 delay=$4 transparent=$5 interlace=$6
  printf '%s\n' --position "$position" --disposal "$disposal" --delay "$delay"
  if [ "$transparent" = - ]; then printf '%s\n' --no-transparent; else printf '%s\n' --transparent "$transparent"; fi
  if [ "$interlace" = interlace ]; then printf '%s\n' --interlace; else printf '%s\n' --no-interlace; fi
  printf '%s\n' "$work/$file.gif"
}

# Reads the lines frame() prints into an array.
frames() {
  local -n into=$1
  shift
  mapfile -t into < <("$@")
}

key='#ff00ff'  # the color gifsicle makes transparent in sprites

make_fixtures() {
  mkdir -p "$out"
  local list=()

  # Pieces shared by several fixtures.
  sprite scene 48x40 '#3060c0' '#ffd000' 'rectangle 4,4 21,19' '#e03020' 'rectangle 26,22 43,35'
  sprite box 16x12 '#20a020' '#000000' 'rectangle 3,3 12,8'
  sprite ring 16x12 "$key" '#202080' 'rectangle 2,2 13,9' "$key" 'rectangle 5,4 10,7'
  sprite bar 30x6 '#c08040' '#ffffff' 'rectangle 2,2 27,3'
  sprite dot 8x8 "$key" '#00c0c0' 'rectangle 2,2 5,5'
  sprite holey 48x40 '#806040' "$key" 'rectangle 8,8 39,31'

  # Disposal 0 (unspecified) everywhere: every frame stays under the next.
  frames list frame_list_none
  assemble dispose-none --logical-screen 48x40 "${list[@]}"

  # Disposal 1, transparent frames over what earlier frames left; the
  # first frame has a hole, where the background shows.
  frames list frame_list_keep
  assemble dispose-keep-transparent --logical-screen 48x40 "${list[@]}"

  # Disposal 2: the area of the frame goes back to the background, also
  # where an earlier frame had painted.
  frames list frame_list_background
  assemble dispose-background --logical-screen 48x40 "${list[@]}"

  # Disposal 3, twice in a row: the second must go back to what stood before
  # the first, not to the first.
  frames list frame_list_previous
  assemble dispose-previous --logical-screen 48x40 "${list[@]}"

  # A first frame of 256 colors fills the global table, so every later frame
  # gets a local table of its own (2, 4 and 8 entries), one with a
  # transparent entry.
  convert -size 16x16 xc:black -channel R -fx 'i/15' -channel G -fx 'j/15' -channel B -evaluate set 50% \
    +channel -depth 8 -filter point -scale 48x48 +dither -strip "$work/grid.gif"
  sprite two 20x14 '#ff8000' '#0000ff' 'rectangle 4,4 15,9'
  sprite four 24x16 '#101010' '#f0f0f0' 'rectangle 2,2 9,13' '#f00000' 'rectangle 12,2 21,13' '#00f000' 'rectangle 14,6 17,9'
  sprite eight 16x16 "$key" '#ff0000' 'rectangle 0,0 7,7' '#00ff00' 'rectangle 8,0 15,7' '#0000ff' 'rectangle 0,8 7,15' \
    '#ffff00' 'rectangle 10,10 13,13' '#00ffff' 'rectangle 9,9 9,9' '#ff00aa' 'rectangle 14,14 15,15'
  frames list frame_list_local
  assemble local-tables --logical-screen 48x48 "${list[@]}"

  # Interlaced frames of 40, 13, 5, 3 and 1 rows (passes that are empty for
  # small frames), at offsets, one transparent.
  sprite tall 12x13 '#ffe0a0' '#a00000' 'rectangle 0,0 11,0' '#0000a0' 'rectangle 0,12 11,12' '#00a000' 'rectangle 5,1 6,11'
  sprite five 20x5 '#404040' '#ffffff' 'rectangle 0,2 19,2'
  sprite three 3x3 "$key" '#ff0000' 'rectangle 1,0 1,2'
  sprite line 40x1 '#00ff00' '#008000' 'rectangle 0,0 3,0'
  frames list frame_list_interlaced
  assemble interlaced --logical-screen 48x40 "${list[@]}"

  # Everything at once on a 64x64 screen: a first frame that covers only
  # part of the screen and restores previous, restore to background under a
  # transparent frame, local tables, interlacing, previous after previous.
  sprite big 40x40 '#5080ff' '#ffffff' 'rectangle 10,10 29,29'
  frames list frame_list_mixed
  assemble mixed --logical-screen 64x64 --loopcount=forever "${list[@]}"

  # Delays 3, 5, 0, 1, 10 and 50 units for the playback timing test: 36, 60,
  # 120 (0 plays as 10), 36 (1 plays as 3), 120 and 600 ms.
  local colors=('#ff0000' '#00ff00' '#0000ff' '#ffff00' '#00ffff' '#ff00ff') i
  for i in 0 1 2 3 4 5; do sprite "tick$i" 16x16 "${colors[$i]}" '#000000' "rectangle $i,$i $((i + 4)),$((i + 4))"; done
  frames list frame_list_delays
  assemble delays --logical-screen 16x16 "${list[@]}"
}

frame_list_none() {
  frame scene 0,0 none 10 - -
  frame box 2,2 none 10 - -
  frame ring 14,8 none 10 "$key" -
  frame bar 10,30 none 10 - -
  frame dot 20,12 none 10 "$key" -
}

frame_list_keep() {
  frame holey 0,0 asis 10 "$key" -
  frame ring 4,4 asis 10 "$key" -
  frame ring 12,8 asis 10 "$key" -
  frame dot 30,20 asis 10 "$key" -
  frame dot 34,24 asis 10 "$key" -
}

frame_list_background() {
  frame scene 0,0 asis 10 - -
  frame box 2,2 background 10 - -
  frame ring 10,6 background 10 "$key" -
  frame bar 16,28 background 10 - -
  frame dot 18,24 asis 10 "$key" -
  frame box 30,26 background 10 - -
  frame dot 4,30 asis 10 "$key" -
}

frame_list_previous() {
  frame scene 0,0 asis 10 - -
  frame box 2,2 previous 10 - -
  frame ring 8,6 previous 10 "$key" -
  frame bar 12,30 asis 10 - -
  frame dot 16,26 previous 10 "$key" -
  frame box 20,24 previous 10 - -
  frame dot 40,2 asis 10 "$key" -
}

frame_list_local() {
  frame grid 0,0 asis 10 - -
  frame two 4,6 asis 10 - -
  frame four 20,26 background 10 - -
  frame eight 28,4 asis 10 "$key" -
  frame two 26,30 asis 10 - -
}

frame_list_interlaced() {
  frame scene 0,0 asis 10 - interlace
  frame tall 4,4 asis 10 - interlace
  frame five 20,30 background 10 - interlace
  frame three 30,10 asis 10 "$key" interlace
  frame line 2,37 previous 10 - interlace
  frame tall 34,20 asis 10 - -
}

frame_list_mixed() {
  frame big 2,2 previous 10 - -
  frame grid 14,14 asis 10 - -
  frame ring 40,40 background 10 "$key" interlace
  frame four 36,2 previous 10 - -
  frame eight 2,44 previous 10 "$key" interlace
  frame tall 50,50 none 10 - interlace
  frame dot 28,56 background 10 "$key" -
  frame two 40,20 asis 10 - -
}

frame_list_delays() {
  local delays=(3 5 0 1 10 50) i
  for i in 0 1 2 3 4 5; do frame "tick$i" 0,0 asis "${delays[$i]}" - -; done
}

# expected GIF NAME [BACKGROUND]: ImageMagick's composited frames of GIF over
# BACKGROUND (default white) in expected/NAME/frame_NNN.png.
expected() {
  local gif=$1 name=$2 background=${3:-ffffff}
  local dir=$out/expected/$name
  rm -rf "$dir"
  mkdir -p "$dir"
  convert "$gif" -coalesce -background "#$background" -alpha remove -alpha off +repage -strip \
    "PNG24:$dir/frame_%03d.png"
}

# Corpus files whose composited frames ImageMagick and we should agree on.
# Left out: animated_transparent_loop_frames_out_of_bounds.gif (its frames
# stand outside the logical screen, which we grow and ImageMagick does not),
# hippopotamus.interlaced.truncated.gif and image-zero-size.gif (damaged:
# ImageMagick gives no frame), and the 1x1 stills, which show nothing the
# others do not. plain-text.gif stays: neither of us draws its text.
CORPUS=(animated-red-blue animated_loop animated_loop_interlaced animated_loop_variable_delay animated_noloop
  animated_transparent_frame_restorebackground_loop animated_transparent_frame_restoreprev_loop
  dispose-restore-previous fire invalid-transparent plain-text static_transparent treescap treescap-interlaced)

$expected_only || make_fixtures
rm -rf "$out/expected"
for gif in "$out"/*.gif; do
  name=$(basename "$gif" .gif)
  expected "$gif" "$name"
done
# The background shows through restored areas: the same file over another color.
expected "$out/dispose-background.gif" dispose-background-on-102030 102030
for name in "${CORPUS[@]}"; do
  expected "$corpus/$name.gif" "corpus-$name"
done
echo "make_render_fixtures: $(ls "$out"/*.gif | wc -l) fixtures, $(find "$out/expected" -name '*.png' | wc -l) expected frames"
