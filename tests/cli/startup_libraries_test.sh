#!/bin/sh
# The commands that open no window, draw no text with FreeType and use no
# clipboard map neither SDL2 nor libX11, FreeType or fontconfig (nor what
# they pull in): each is loaded only when first needed. DISPLAY names a
# display no server answers, so a command that reached for the window
# backend or the clipboard would load its library and show here.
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

# Loaded on demand only; SDL2 would pull libX11 in, so it counts as a GUI one too.
gui='lib(SDL2|X11|xcb|freetype|fontconfig)'
if ldd "$animgraph" | grep -Ei "$gui"; then fail "$animgraph links a library of windows, text or the clipboard"; fi

gif=$data/corpus/animated-red-blue.gif
while read -r command; do
  # shellcheck disable=SC2086  # the line is the command's words
  DISPLAY=:97 LD_DEBUG=libs "$animgraph" $command >/dev/null 2>"$work/libs"
  if grep -E "$gui" "$work/libs" | head -3 | grep .; then fail "animgraph $command loads a library it does not need"; fi
  grep -q 'calling init' "$work/libs" || fail "animgraph $command: LD_DEBUG gave no trace"
done <<COMMANDS
--version
info $gif
recode $gif $work/recoded.gif
optimize $gif -o $work/optimized.gif
convert $data/alpha-steps.png $work/converted.gif
frames $gif $work/frames
frames $data/corpus/plain-text.gif $work/plain-text-frames
edit --delay 5 $gif $work/edited.gif
bench $gif
play --headless $gif
COMMANDS
[ -s "$work/converted.gif" ] || fail "convert wrote nothing"

# The clipboard loads libX11 (and nothing of windows or text), and fails
# here with the display's error.
DISPLAY=:97 LD_DEBUG=libs "$animgraph" paste "$work/pasted.gif" >/dev/null 2>"$work/libs" && fail "paste at a dead display succeeded"
grep -q 'calling init: .*libX11' "$work/libs" || fail "paste used the clipboard but libX11 was not loaded"
if grep -Ei 'lib(SDL2|freetype|fontconfig)' "$work/libs" | head -3 | grep .; then fail "paste loads a library of windows or text"; fi
grep -q "^animgraph: $work/pasted.gif: Cannot open display :97" "$work/libs" || fail "paste at a dead display: $(grep animgraph: "$work/libs")"

# A window loads it (so the trace shows what dlopen loads), and fails here
# with the display's error.
DISPLAY=:97 LD_DEBUG=libs "$animgraph" play "$gif" >/dev/null 2>"$work/libs" && fail "play at a dead display succeeded"
grep -q 'calling init: .*libSDL2' "$work/libs" || fail "play asked for a window but SDL2 was not loaded"
grep -q "^animgraph: .*animated-red-blue.gif: .*--headless" "$work/libs" || fail "play at a dead display: $(grep animgraph: "$work/libs")"
[ $status = 0 ] && echo "no command loads SDL2, libX11, FreeType or fontconfig before it needs them"
exit $status
