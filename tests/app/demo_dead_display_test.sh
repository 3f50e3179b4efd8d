#!/bin/sh
# The Kinekey Demo where DISPLAY names a display that no X server answers:
# it must not run on in a window system that shows nothing, but say so in
# one line and play its headless tour to the end.
#   demo_dead_display_test.sh KINEKEY_DEMO
set -u
demo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  [ -f "$work/out" ] && sed 's/^/  | /' "$work/out"
  exit 1
}

# libdbus, which SDL2's video start-up connects, leaks one buffer (1032
# bytes) when DISPLAY names a display nobody answers; not ours to free.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS

# A display number with no server: no lock file, no socket, no abstract socket.
n=150
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || grep -q "/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null; do
  n=$((n + 1))
done

env -u SDL_VIDEODRIVER -u ANIMGRAPH_BACKEND -u WAYLAND_DISPLAY DISPLAY=:$n \
  timeout 60 "$demo" >"$work/out" 2>&1
rc=$?
[ $rc -ne 124 ] || fail "still running after 60 s on DISPLAY=:$n"
[ $rc -eq 0 ] || fail "exit status $rc"
[ "$(grep -c '^kinekey-demo: .*playing the demo headless' "$work/out")" -eq 1 ] ||
  fail "no line saying the demo plays headless"
grep -q "DISPLAY=:$n" "$work/out" || fail "the line does not name the display"
grep -q '4-second-enabled\.png$' "$work/out" || fail "the headless tour did not finish"

# A driver the user names is taken as asked, even one that shows nothing.
env -u ANIMGRAPH_BACKEND -u WAYLAND_DISPLAY DISPLAY=:$n SDL_VIDEODRIVER=dummy \
  timeout 3 "$demo" >"$work/out" 2>&1
rc=$?
[ $rc -eq 124 ] || fail "SDL_VIDEODRIVER=dummy: ended with $rc instead of running its window"
! grep -q 'headless' "$work/out" || fail "SDL_VIDEODRIVER=dummy: played headless"
echo "ok: dead DISPLAY=:$n plays the headless tour with one line; a named driver is kept"
