#!/bin/sh
# gif_play in a real window: under Xvfb its window shows the frames of the
# animation as the animgraph command draws them, and more than one of them.
# Usage: play_example_test.sh BUILD_DIR FIXTURE.gif
set -eu
build=$1 fixture=$2
for tool in xvfb-run xdotool import convert compare; do
  command -v $tool >/dev/null 2>&1 || { echo "play_example_test: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/animgraph" frames "$fixture" "$work/frames"
size=$(convert "$work/frames/frame_000.png" -format %wx%h info:)

# The window's title is the file name; the copy has a name to search for.
cp "$fixture" "$work/playtest.gif"
cat >"$work/run.sh" <<SCRIPT
ANIMGRAPH_BACKEND=sdl "$build/examples/gif_play" "$work/playtest.gif" &
pid=\$!
window=
for i in \$(seq 400); do
  window=\$(xdotool search --name 'playtest' 2>/dev/null | head -1) && [ -n "\$window" ] && break
  sleep 0.05
done
[ -n "\$window" ] || { echo "play_example_test: no window" >&2; kill \$pid; exit 1; }
for i in \$(seq 15); do
  import -window "\$window" "$work/shot_\$i.png" 2>/dev/null || true
  sleep 0.1
done
kill \$pid
SCRIPT
xvfb-run -a -s "-screen 0 320x240x24" sh "$work/run.sh"

# Which frame each screenshot shows, from the top left corner the image sits in.
seen=
for shot in "$work"/shot_*.png; do
  [ -f "$shot" ] || continue
  convert "$shot" -crop "$size+0+0" +repage "$work/crop.png"
  for frame in "$work"/frames/frame_*.png; do
    if [ "$(compare -metric AE "$frame" "$work/crop.png" null: 2>&1 || true)" = 0 ]; then
      seen="$seen $(basename "$frame" .png)"
      break
    fi
  done
done
distinct=$(echo $seen | tr ' ' '\n' | sort -u | grep -c . || true)
echo "screenshots showed:$seen"
[ "$distinct" -ge 2 ] || { echo "play_example_test: the window showed $distinct of the animation's frames" >&2; exit 1; }
