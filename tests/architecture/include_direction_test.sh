#!/bin/sh
# The rooms' includes run one way in the source tree; and the check catches
# each kind of wrong-way include in a scratch tree.
# Usage: include_direction_test.sh SOURCE_DIR
set -eu
source=$1
check=$(dirname "$0")/check_includes.sh

sh "$check" "$source" || { echo "include_direction: the source tree has includes that run the wrong way" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# file|what it includes: each a fault
while IFS='|' read -r file include; do
  mkdir -p "$work/$(dirname "$file")"
  echo "#include $include" >>"$work/$file"
done <<'CASES'
platform/graphics/canvas.cpp|"platform/windows/text/text.h"
platform/base/stream.cpp|"platform/threads/thread.h"
platform/threads/thread.h|"platform/graphics/graphic.h"
platform/graphics/bitmap.cpp|"gif/document.h"
errors/error.cpp|"gif/document.h"
lzw/decoder.cpp|"gif/messages.h"
edit/clipboard.h|"platform/clipboard/x11/x11_clipboard.h"
render/painter.cpp|"controls/kinekey.h"
gif/startup.cpp|<X11/Xlib.h>
platform/stray.h|"platform/base/object.h"
CASES
# Includes that are fine.
mkdir -p "$work/platform/windows/backends" "$work/platform/clipboard/x11" "$work/controls"
echo '#include "platform/windows/form.h"' >"$work/platform/windows/backends/headless_backend.cpp"
echo '#include "platform/windows/backends/headless_backend.h"' >"$work/platform/windows/application.cpp"
echo '#include "platform/graphics/files/png.h"' >"$work/platform/clipboard/x11/x11_clipboard.cpp"
echo '#include <SDL.h>' >"$work/platform/windows/backends/sdl_backend.cpp"
echo '#include "platform/windows/button.h"' >"$work/controls/kinekey.cpp"

if sh "$check" "$work" 2>"$work/faults"; then
  echo "include_direction: the check passed a tree with wrong-way includes" >&2
  exit 1
fi
found=$(grep -c ': ' "$work/faults" || true)
cat "$work/faults"
[ "$found" -eq 10 ] || { echo "include_direction: expected 10 faults, found $found" >&2; exit 1; }
