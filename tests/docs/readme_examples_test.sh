#!/bin/sh
# Builds every C++ block of README.md as the program it is (extracted into
# BUILD_DIR/readme/ when configuring), against the staged headers
# <animgraph/...> and the library; runs make_animation and checks what it
# wrote with the animgraph command (and gifsicle when installed), then plays
# it through draw_frames.
# Usage: readme_examples_test.sh BUILD_DIR SOURCE_DIR "readme_NAME;..."
set -eu
build=$1 source=$2 programs=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
complain() { echo "readme_examples: $*" >&2; fail=1; }

# Written as a program outside the tree is: our headers only as <animgraph/...>.
for f in "$build"/readme/*.cpp; do
  grep -n '#[ \t]*include[ \t]*"' "$f" && complain "$(basename "$f"): includes a header by a repository path"
  grep -q 'int main' "$f" || complain "$(basename "$f"): no main, not a whole program"
done
blocks=$(grep -c '^```cpp$' "$source/README.md")
count=$(echo "$programs" | tr ';' '\n' | grep -c .)
[ "$blocks" = "$count" ] || complain "README.md has $blocks C++ blocks, the build knows $count (configure again)"
[ $fail = 0 ] || exit 1

cmake --build "$build" --target readme_examples || { echo "readme_examples: a README example does not build" >&2; exit 1; }

for name in make_animation draw_frames; do
  [ -x "$build/readme/readme_$name" ] || { echo "readme_examples: README.md lost the $name example" >&2; exit 1; }
done
"$build/readme/readme_make_animation" "$work/out.gif" || complain "make_animation failed"
info=$("$build/animgraph" info "$work/out.gif") || complain "the animation does not load: $info"
echo "$info"
echo "$info" | head -1 | grep -q 'GIF89a, screen 64x32, 4 frames$' || complain "not 4 frames of 64x32 in GIF89a"
echo "$info" | grep -q '^  loop forever$' || complain "no looping extension"
[ "$(echo "$info" | grep -c 'delay 20, disposal 2')" = 4 ] || complain "not every frame has the delay 20 and disposal 2"
echo "$info" | grep -q '^  frame 0: .*extensions loop, graphic_control$' || complain "the loop does not stand first"
if command -v gifsicle >/dev/null 2>&1; then
  theirs=$(gifsicle --info "$work/out.gif")
  echo "$theirs" | grep -q '4 images' || complain "gifsicle does not read 4 images: $theirs"
  echo "$theirs" | grep -q 'loop forever' || complain "gifsicle sees no loop"
  [ "$(echo "$theirs" | grep -c 'delay 0\.20*s')" = 4 ] || complain "gifsicle does not read the delays"
fi

# The animation played once: one picture per frame, each as the animgraph
# command draws that frame.
(cd "$work" && "$build/readme/readme_draw_frames" out.gif) || complain "draw_frames failed"
"$build/animgraph" frames "$work/out.gif" "$work/drawn" >/dev/null || complain "animgraph frames failed"
for i in 0 1 2 3; do
  [ -f "$work/frame$i.png" ] || { complain "draw_frames saved no frame$i.png"; continue; }
  if command -v compare >/dev/null 2>&1; then
    differ=$(compare -metric AE "$work/frame$i.png" "$work/drawn/frame_00$i.png" null: 2>&1 || true)
    [ "$differ" = 0 ] || complain "frame$i.png differs from frame $i in $differ pixels"
  fi
done
[ $fail = 0 ]
