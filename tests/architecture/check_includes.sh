#!/bin/sh
# Fails on an include that runs the wrong way between the library's rooms.
# Usage: check_includes.sh ROOT
#
# platform/ rooms, lowest first; a room includes its own files and those of
# rooms below it (windows and its backends include each other):
#   1 base   2 threads   3 graphics   4 graphics/files   5 clipboard
#   6 dynamic, clipboard/x11   7 windows/text   8 windows, windows/backends
# platform/ includes nothing outside itself. errors/ (the exception and the
# message table of the GIF code) includes only platform/base; lzw/ only
# errors/ and platform/base. The core (platform/ but dynamic, clipboard/x11 and
# windows, errors, lzw, gif, color, render, edit) includes nothing of the
# desktop (platform/dynamic, platform/clipboard/x11, platform/windows,
# controls, app, cli) and
# no header of SDL2, FreeType, fontconfig or X11.
set -eu
root=${1:?usage: check_includes.sh ROOT}
cd "$root"

files=$(find platform errors lzw gif color render edit controls -name '*.h' -o -name '*.cpp' 2>/dev/null | sort)
[ -n "$files" ] || { echo "check_includes: no sources under $root" >&2; exit 1; }

# FILE:LINE:#include ...
# shellcheck disable=SC2086
grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' $files | awk '
function dir(path) { sub("/[^/]*$", "", path); return path }
function room(path,   d) {
  d = dir(path)
  if (d in rank) return d
  if (path ~ /^platform\//) return "platform?"
  sub("/.*$", "", d)
  return d
}
function desktop(r) { return r == "platform/dynamic" || r == "platform/clipboard/x11" || r ~ /^platform\/windows/ || r == "controls" || r == "app" || r == "cli" }
function fault(msg) { print FILENAME_ ": " msg; faults++ }
BEGIN {
  rank["platform/base"] = 1; rank["platform/threads"] = 2; rank["platform/graphics"] = 3
  rank["platform/graphics/files"] = 4; rank["platform/clipboard"] = 5; rank["platform/clipboard/x11"] = 6
  rank["platform/dynamic"] = 6
  rank["platform/windows/text"] = 7; rank["platform/windows"] = 8; rank["platform/windows/backends"] = 8
  faults = 0
}
{
  split($0, parts, ":")
  file = parts[1]; line = parts[2]
  FILENAME_ = file ":" line
  text = substr($0, length(file) + length(line) + 3)
  from = room(file)
  if (from == "platform?") { if (!(file in unplaced)) { unplaced[file] = 1; FILENAME_ = file; fault("in no room of platform/") } ; next }
  if (match(text, /<[^>]+>/)) {
    header = substr(text, RSTART + 1, RLENGTH - 2)
    if (!desktop(from) && header ~ /^(SDL[^\/]*\.h|SDL2\/|ft2build\.h|freetype\/|fontconfig\/|X11\/)/)
      fault("the core includes <" header ">")
    next
  }
  if (!match(text, /"[^"]+"/)) next
  target = substr(text, RSTART + 1, RLENGTH - 2)
  if (target !~ /\//) next
  to = room(target)
  if (to == "platform?") { fault("includes " target ", in no room of platform/"); next }
  if (from == to) next
  if (from in rank) {
    if (!(to in rank)) fault(from " includes " target ": platform/ knows nothing above it")
    else if (rank[to] > rank[from]) fault(from " includes " target ", a room above it")
    next
  }
  if (from == "errors" && to != "platform/base") { fault("errors includes " target); next }
  if (from == "lzw" && to != "errors" && to != "platform/base") { fault("lzw includes " target); next }
  if (!desktop(from) && desktop(to)) fault("the core (" from ") includes the desktop header " target)
}
END { if (faults > 0) { print faults " include(s) run the wrong way" > "/dev/stderr"; exit 1 } }
' >&2
