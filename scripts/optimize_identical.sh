#!/usr/bin/env bash
# Checks that two builds of `animgraph optimize` write the same bytes: every
# GIF named (by default the bench-optimize inputs and the shared corpus) is
# optimized with the default steps by OLD and by NEW, and the outputs are
# compared. A speed change must leave them byte-identical.
#   scripts/optimize_identical.sh OLD_ANIMGRAPH NEW_ANIMGRAPH [GIF...]
set -uo pipefail

[ $# -ge 2 ] || { echo "usage: $0 OLD_ANIMGRAPH NEW_ANIMGRAPH [GIF...]" >&2; exit 2; }
old=$1 new=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
if [ $# -eq 0 ]; then
  corpus=${CORPUS:-$root/../shared/corpus}
  [ -d "$corpus" ] || corpus=$root/tests/data/corpus
  set --
  for name in screen-recording cartoon photo-pan; do
    [ -f "$build/bench-optimize/$name.gif" ] && set -- "$@" "$build/bench-optimize/$name.gif"
  done
  while IFS= read -r file; do set -- "$@" "$file"; done < <(find "$corpus" -name '*.gif' -type f | sort)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=0 differ=0
for gif in "$@"; do
  files=$((files + 1))
  # One output name for both: error messages name it.
  "$old" optimize -q "$gif" "$work/out.gif" >"$work/old.err" 2>&1
  old_rc=$?
  [ -f "$work/out.gif" ] && mv "$work/out.gif" "$work/old.gif"
  "$new" optimize -q "$gif" "$work/out.gif" >"$work/new.err" 2>&1
  new_rc=$?
  [ -f "$work/out.gif" ] && mv "$work/out.gif" "$work/new.gif"
  if [ "$old_rc" != "$new_rc" ]; then
    echo "DIFFERENT exit status ($old_rc, $new_rc): $gif"
    differ=$((differ + 1))
  elif [ "$old_rc" = 0 ] && ! cmp -s "$work/old.gif" "$work/new.gif"; then
    echo "DIFFERENT bytes: $gif"
    differ=$((differ + 1))
  elif [ "$old_rc" != 0 ] && ! cmp -s "$work/old.err" "$work/new.err"; then
    echo "DIFFERENT message: $gif"
    differ=$((differ + 1))
  fi
  rm -f "$work/old.gif" "$work/new.gif"
done
echo "$files files, $differ different"
[ "$differ" = 0 ]
