#!/bin/sh
# The Kinekey Demo in a real window: under Xvfb, found by its title, its
# client size, the glyphs animating, the focus rectangle hidden while the
# window is inactive, the hover picture, and "Push me!" turning the second
# button's embossed caption normal.
#   demo_window_test.sh KINEKEY_DEMO
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
set -u
demo=$1
. "$(dirname "$0")/../support/x11.sh"
require_tools Xvfb xdotool xwininfo import convert compare

start_xvfb -screen 0 640x480x24
ANIMGRAPH_BACKEND=sdl "$demo" >"$work/demo.log" 2>&1 &
pids="$pids $!"
wait_window '^Kinekey Demo$' "$work/demo.log"

size=$(window_size "$wid")
[ "$size" = "343x158" ] || fail "client size $size, not 343x158"

shot() { import -window "$wid" "$work/$1.png" || fail "no screenshot $1"; }
# Pixels of area (WxH+X+Y) in shot $1 for which the fx expression $3 holds.
count() { convert "$work/$1.png" -crop "$2" +repage -fx "$3" -format '%[fx:round(mean*w*h)]' info:; }
# Kinekey1's face, Kinekey2's caption strip (below its glyph, inside the frame).
push_face=127x51+31+19
caption=125x16+188+54
white='r==1&&g==1&&b==1'
dark='r<0.3&&g<0.3&&b<0.3'
gold='r>0.75&&g>0.55&&b<0.35'

sleep 0.4
shot first
sleep 0.3
shot second
changed=$(compare -metric AE "$work/first.png[$push_face]" "$work/second.png[$push_face]" null: 2>&1)
[ "${changed%% *}" != "0" ] || fail "the glyph of \"Push me!\" did not move"
[ "$(count first "$caption" "$white")" -gt 5 ] || fail "the disabled caption has no highlight copy"
[ "$(count first "$caption" "$dark")" -eq 0 ] || fail "the disabled caption is drawn in the text color"
[ "$(count first "$push_face" "$gold")" -eq 0 ] || fail "the hover picture shows before the pointer came"

# The focus rectangle of "Push me!" (its top line) hides while another
# window has the focus, and shows again when the demo gets it back.
dots=125x1+32+20
[ "$(count second "$dots" "$dark")" -gt 20 ] || fail "no focus rectangle on \"Push me!\""
xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ { print $4 }')"
sleep 0.3
shot inactive
[ "$(count inactive "$dots" "$dark")" -eq 0 ] || fail "the focus rectangle stayed while the window was inactive"
xdotool windowfocus "$wid"
sleep 0.3
shot active
[ "$(count active "$dots" "$dark")" -gt 20 ] || fail "the focus rectangle did not come back with the focus"

xdotool mousemove --window "$wid" 94 44
sleep 0.5
shot hover
[ "$(count hover "$push_face" "$gold")" -gt 200 ] || fail "the hover picture did not appear"

xdotool click 1
xdotool mousemove --window "$wid" 170 140
sleep 0.5
shot enabled
[ "$(count enabled "$caption" "$white")" -eq 0 ] || fail "the enabled caption is still embossed"
[ "$(count enabled "$caption" "$dark")" -gt 15 ] || fail "the enabled caption is not drawn in the text color"
[ "$(count enabled "$push_face" "$gold")" -eq 0 ] || fail "the hover picture stayed after the pointer left"
echo "ok: window $size, glyphs animate, focus mark hides while inactive, hover picture, caption embossed then normal"
