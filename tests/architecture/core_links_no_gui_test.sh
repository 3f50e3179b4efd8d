#!/bin/sh
# The core library references nothing of SDL2, FreeType, fontconfig or X11;
# the desktop library does (so the pattern is no empty check).
# Usage: core_links_no_gui_test.sh CORE_LIBRARY DESKTOP_LIBRARY
set -eu
gui_symbols() {
  case "$1" in
    *.so*) nm -D --undefined-only "$1" ;;
    *) nm --undefined-only "$1" 2>/dev/null ;;
  esac | awk '{print $NF}' | grep -E '^(SDL_|FT_|Fc[A-Z]|_?X[A-Z])' | sort -u || true
}
gui_libraries() {
  case "$1" in
    *.so*) readelf -d "$1" | grep NEEDED | grep -Eo 'lib(SDL2|freetype|fontconfig|X11)[^]]*' || true ;;
  esac
}

core=$(gui_symbols "$1")
if [ -n "$core" ] || [ -n "$(gui_libraries "$1")" ]; then
  echo "core_links_no_gui: $1 references GUI libraries:" >&2
  printf '%s\n' "$core" $(gui_libraries "$1") | head -20 >&2
  exit 1
fi
desktop=$(gui_symbols "$2")
# SDL2 is loaded with dlopen at the first window: the desktop library links
# none of its symbols, so it cannot show that the pattern works.
for prefix in FT_ Fc X; do
  printf '%s\n' "$desktop" | grep -q "^$prefix" ||
    { echo "core_links_no_gui: $2 references no $prefix symbol: is the pattern wrong?" >&2; exit 1; }
done
echo "$1: no SDL2, FreeType, fontconfig or X11 symbol; $2: $(printf '%s\n' "$desktop" | grep -c .) FreeType, fontconfig or X11 ones"
