#!/bin/sh
# `animgraph copy` and `animgraph paste` against xclip on a private X server:
# the GIF both ways byte for byte (as animgraph saves it), the PNG target,
# a bitmap pasted as one frame, a 5 MB GIF both ways (INCR), and the errors,
# with owners that trickle, stall or offer too much (tests/cli/x11_slow_owner.c,
# built here with the C compiler).
#   x11_clipboard_test.sh ANIMGRAPH SOURCE_DIR
# Exits 77 (skipped) when Xvfb, xclip, ImageMagick or a C compiler is missing.
set -u
animgraph=$1
gif=$2/tests/data/corpus/animated_loop.gif
. "$(dirname "$0")/../support/x11.sh"
cc=${CC:-cc}
require_tools Xvfb xclip convert identify "$cc"
"$cc" -o "$work/slow_owner" "$2/tests/cli/x11_slow_owner.c" -lX11 || fail "cannot build the slow owner"

# Without a display: a clear error, for either command.
env -u DISPLAY "$animgraph" paste "$work/none.gif" 2>"$work/err" && fail "paste without a display succeeded"
grep -q "^animgraph: $work/none.gif: no desktop clipboard: DISPLAY is not set$" "$work/err" || fail "no display: $(cat "$work/err")"
env -u DISPLAY "$animgraph" copy "$gif" 2>"$work/err" && fail "copy without a display succeeded"
grep -q "^animgraph: $gif: no desktop clipboard" "$work/err" || fail "no display: $(cat "$work/err")"

start_xvfb

# What animgraph's own save of a file gives: the bytes the clipboard carries.
"$animgraph" recode "$gif" "$work/small.gif" >/dev/null || fail "recode"
head -c 5000000 /dev/urandom | convert -size 2500x2000 -depth 8 gray:- "$work/noise.gif" || fail "convert"
"$animgraph" recode "$work/noise.gif" "$work/big.gif" >/dev/null || fail "recode big"
[ "$(wc -c <"$work/big.gif")" -gt 5000000 ] || fail "the big GIF is only $(wc -c <"$work/big.gif") bytes"

# Starts `animgraph copy FILE` and waits until it serves.
start_copy() {
  # Emptied first: the background start may truncate it only after the wait
  # below has read the last copy's line.
  : >"$work/copy.out"
  "$animgraph" copy --seconds 20 "$1" >"$work/copy.out" 2>"$work/copy.err" &
  copy_pid=$!
  pids="$pids $copy_pid"
  i=0
  until grep -q "on the clipboard" "$work/copy.out"; do
    i=$((i + 1)); [ $i -gt 400 ] && fail "copy did not start: $(cat "$work/copy.err")"
    sleep 0.05
  done
}
# Another program takes the clipboard: copy ends at once, with success.
take_over() {
  echo taken | xclip -selection clipboard -i
  wait "$copy_pid" || fail "copy failed: $(cat "$work/copy.err")"
  grep -q "taken over by another program" "$work/copy.out" || fail "copy ended, but: $(cat "$work/copy.out")"
}

start_copy "$gif"
xclip -selection clipboard -t TARGETS -o >"$work/targets" || fail "TARGETS"
for t in image/gif "GIF Image" image/png image/bmp TARGETS TIMESTAMP; do
  grep -qx "$t" "$work/targets" || fail "no target $t in: $(cat "$work/targets")"
done
xclip -selection clipboard -t image/gif -o >"$work/copied.gif" || fail "xclip image/gif"
cmp -s "$work/copied.gif" "$work/small.gif" || fail "image/gif differs from the saved file"
xclip -selection clipboard -t "GIF Image" -o >"$work/named.gif" || fail "xclip GIF Image"
cmp -s "$work/named.gif" "$work/small.gif" || fail "\"GIF Image\" differs from the saved file"
xclip -selection clipboard -t image/png -o >"$work/copied.png" || fail "xclip image/png"
[ "$(identify -format '%m %wx%h' "$work/copied.png")" = "PNG 100x100" ] || fail "image/png: $(identify "$work/copied.png" 2>&1)"
take_over

# xclip's GIF pasted: the same document.
xclip -selection clipboard -t image/gif -i <"$work/small.gif"
"$animgraph" paste "$work/pasted.gif" 2>"$work/err" || fail "paste: $(cat "$work/err")"
cmp -s "$work/pasted.gif" "$work/small.gif" || fail "pasted GIF differs"

# Only a PNG on offer: one frame of its size.
convert -size 40x30 gradient:red-blue "$work/picture.png"
xclip -selection clipboard -t image/png -i <"$work/picture.png"
"$animgraph" paste "$work/from_png.gif" 2>"$work/err" || fail "paste PNG: $(cat "$work/err")"
"$animgraph" info "$work/from_png.gif" | grep -q "screen 40x30, 1 frame" || fail "PNG paste: $("$animgraph" info "$work/from_png.gif")"

# Only text on offer: nothing to paste, and OUT is not written.
echo text | xclip -selection clipboard -i
"$animgraph" paste "$work/text.gif" 2>"$work/err" && fail "pasting text succeeded"
grep -q "^animgraph: clipboard: holds neither a GIF Image nor a bitmap$" "$work/err" || fail "text: $(cat "$work/err")"
[ ! -e "$work/text.gif" ] || fail "text paste wrote a file"

# A GIF Image that is no GIF: the clipboard is named, not OUT.
echo text | xclip -selection clipboard -t image/gif -i
"$animgraph" paste "$work/bad.gif" 2>"$work/err" && fail "pasting text as image/gif succeeded"
grep -q "^animgraph: clipboard: its GIF Image does not load: " "$work/err" || fail "not a GIF: $(cat "$work/err")"
[ ! -e "$work/bad.gif" ] || fail "a paste of no GIF wrote a file"

# Owners that misbehave: MODE, paste's options, the message, the longest the paste may take.
slow_paste() {
  : >"$work/owner.out"
  "$work/slow_owner" "$1" image/gif >"$work/owner.out" &
  owner_pid=$!
  pids="$pids $owner_pid"
  i=0
  until grep -q ready "$work/owner.out"; do
    i=$((i + 1)); [ $i -gt 400 ] && fail "the $1 owner did not start"
    sleep 0.05
  done
  start=$(date +%s)
  # Bounded here too: the fault this catches is a paste that never ends.
  timeout 20 "$animgraph" paste $2 "$work/slow.gif" 2>"$work/err"
  status=$?
  took=$(($(date +%s) - start))
  kill "$owner_pid" 2>/dev/null
  [ $status -eq 1 ] || fail "paste from the $1 owner: exit $status: $(cat "$work/err")"
  [ "$(cat "$work/err")" = "animgraph: clipboard: $3" ] || fail "$1 owner: $(cat "$work/err")"
  [ $took -le "$4" ] || fail "paste from the $1 owner took $took s"
  [ ! -e "$work/slow.gif" ] || fail "a failed paste from the $1 owner wrote a file"
}
# One byte a second never stalls, but never ends either.
slow_paste trickle "--timeout 2" "the owner did not hand over image/gif within 2 seconds" 4
slow_paste stall "" "the owner stalled: nothing of image/gif came for 5 seconds" 8
slow_paste huge "" "the owner offers more than 256 MiB of image/gif" 2

# 5 MB both ways: more than one request holds, so INCR.
start_copy "$work/big.gif"
xclip -selection clipboard -t image/gif -o >"$work/big_copied.gif" || fail "xclip big"
cmp -s "$work/big_copied.gif" "$work/big.gif" || fail "big image/gif differs"
take_over
xclip -selection clipboard -t image/gif -i <"$work/big.gif"
"$animgraph" paste "$work/big_pasted.gif" 2>"$work/err" || fail "paste big: $(cat "$work/err")"
cmp -s "$work/big_pasted.gif" "$work/big.gif" || fail "big pasted GIF differs"

echo "ok"
