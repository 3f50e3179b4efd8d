#!/bin/sh
# CPU use of the Kinekey Demo in a window with both glyphs animating: runs
# it under Xvfb, clicks "Push me!" so the second button plays too, moves the
# pointer off the buttons, and reads the process's utime + stime over S
# seconds from /proc.
#   demo_idle_cpu.sh KINEKEY_DEMO [SECONDS]    (default 10)
set -eu
demo=$1
seconds=${2:-10}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "demo_idle_cpu: $tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
xvfb_pid=
demo_pid=
trap '[ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
while [ ! -s "$work/display" ]; do sleep 0.1; done
DISPLAY=:$(cat "$work/display")
export DISPLAY
ANIMGRAPH_BACKEND=sdl "$demo" >/dev/null 2>&1 &
demo_pid=$!
wid=
while [ -z "$wid" ]; do
  sleep 0.1
  wid=$(xdotool search --name '^Kinekey Demo$' 2>/dev/null | head -n 1 || true)
done
xdotool mousemove --window "$wid" 94 44 click 1 mousemove --window "$wid" 170 140
sleep 1

ticks() { awk '{ print $14 + $15 }' "/proc/$demo_pid/stat"; }
threads() { ls "/proc/$demo_pid/task" | wc -l; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v n="$(threads)" 'BEGIN {
  printf "kinekey-demo, both glyphs animating, Xvfb: %.1f%% of one core (%d ticks of 1/%d s in %d s; %d threads)\n", 100 * t / hz / s, t, hz, s, n
}'
