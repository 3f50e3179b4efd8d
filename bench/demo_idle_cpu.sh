#!/bin/sh
# CPU use of the Kinekey Demo in a window with both glyphs animating: runs
# it under Xvfb, clicks "Push me!" so the second button plays too, moves the
# pointer off the buttons, and reads the process's utime + stime over S
# seconds from /proc.
#   demo_idle_cpu.sh KINEKEY_DEMO [SECONDS]    (default 10)
set -u
demo=$1
seconds=${2:-10}
# The X server set-up of the window tests: bounded waits, cleaned up at exit.
. "$(dirname "$0")/../tests/support/x11.sh"
require_tools Xvfb xdotool
start_xvfb -screen 0 640x480x24
ANIMGRAPH_BACKEND=sdl "$demo" >"$work/demo.log" 2>&1 &
demo_pid=$!
pids="$pids $demo_pid"
wait_window '^Kinekey Demo$' "$work/demo.log"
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
