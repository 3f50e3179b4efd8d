#!/bin/sh
# The commands that open no window do not map SDL2 (or anything it pulls
# in): it is loaded only when a window is asked for. DISPLAY names a display
# no server answers, so a command that reached for the window backend would
# load SDL2 and show here.
#   startup_libraries_test.sh ANIMGRAPH SOURCE_DIR
set -u
animgraph=$1
data=$2/tests/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

if ldd "$animgraph" | grep -i 'libSDL2'; then fail "$animgraph links SDL2"; fi

gif=$data/corpus/animated-red-blue.gif
while read -r command; do
  # shellcheck disable=SC2086  # the line is the command's words
  DISPLAY=:97 LD_DEBUG=libs "$animgraph" $command >/dev/null 2>"$work/libs"
  if grep -i 'libSDL2' "$work/libs" | head -3 | grep .; then fail "animgraph $command loads SDL2"; fi
  grep -q 'calling init' "$work/libs" || fail "animgraph $command: LD_DEBUG gave no trace"
done <<COMMANDS
--version
info $gif
recode $gif $work/recoded.gif
optimize $gif -o $work/optimized.gif
convert $data/alpha-steps.png $work/converted.gif
frames $gif $work/frames
edit --delay 5 $gif $work/edited.gif
bench $gif
play --headless $gif
paste $work/pasted.gif
COMMANDS
[ -s "$work/converted.gif" ] || fail "convert wrote nothing"

# A window loads it (so the trace shows what dlopen loads), and fails here
# with the display's error.
DISPLAY=:97 LD_DEBUG=libs "$animgraph" play "$gif" >/dev/null 2>"$work/libs" && fail "play at a dead display succeeded"
grep -q 'calling init: .*libSDL2' "$work/libs" || fail "play asked for a window but SDL2 was not loaded"
grep -q "^animgraph: .*animated-red-blue.gif: .*--headless" "$work/libs" || fail "play at a dead display: $(grep animgraph: "$work/libs")"
[ $status = 0 ] && echo "no command without a window loads SDL2"
exit $status
