#!/bin/sh
# Neither library links SDL2, FreeType, fontconfig or X11; the desktop one
# looks their functions up by name (so the pattern is no empty check).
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
# The desktop library loads SDL2, FreeType, fontconfig and libX11 with
# dlopen when first needed: it links none of their symbols either, and names
# them only as strings to look up, which show that the pattern works.
desktop=$(gui_symbols "$2")
if [ -n "$desktop" ] || [ -n "$(gui_libraries "$2")" ]; then
  echo "core_links_no_gui: $2 links GUI libraries instead of loading them:" >&2
  printf '%s\n' "$desktop" $(gui_libraries "$2") | head -20 >&2
  exit 1
fi
names=$(strings "$2" | grep -E '^(SDL_|FT_|Fc[A-Z]|_?X[A-Z])[A-Za-z_]*$' | sort -u)
for prefix in SDL_ FT_ Fc X; do
  printf '%s\n' "$names" | grep -q "^$prefix" ||
    { echo "core_links_no_gui: $2 looks up no $prefix function: is the pattern wrong?" >&2; exit 1; }
done
echo "$1: no SDL2, FreeType, fontconfig or X11 symbol; $2: none linked, $(printf '%s\n' "$names" | grep -c .) looked up by name"
