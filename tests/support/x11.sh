# Shared by the tests that run programs on a private X server. Source it
# after `set -u`; it gives a scratch folder $work, a list $pids killed at
# exit, fail, and the helpers below.

work=$(mktemp -d)
pids=
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Exits 77 (skipped) unless every tool named is installed.
require_tools() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool is not installed (scripts/deps.sh installs xvfb, xdotool, x11-apps, xclip, imagemagick)"
      exit 77
    fi
  done
}

# Starts Xvfb on a free display (arguments go to it) and exports DISPLAY.
start_xvfb() {
  Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$work/display" 2>"$work/xvfb.log" &
  pids="$pids $!"
  i=0
  while [ ! -s "$work/display" ]; do
    i=$((i + 1)); [ $i -gt 50 ] && fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
  done
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
}

# Sets wid to the first window whose name matches the pattern $1, waiting up
# to 5 s; $2 is the log shown when none comes.
wait_window() {
  wid=
  i=0
  while [ -z "$wid" ]; do
    i=$((i + 1)); [ $i -gt 50 ] && fail "no window named $1: $(cat "$2")"
    sleep 0.1
    wid=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
  done
}

# The client size of window $1 as WxH.
window_size() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
