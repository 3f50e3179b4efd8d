# Sourced by the packaging tests: consumer_check WORK ROOT PREFIX builds
# tests/consumer/ against animgraph installed in ROOT with the prefix PREFIX
# (ROOT is "" for a plain install, the scratch root for a Debian package),
# twice: with find_package and with pkg-config; then runs both programs of
# each. Every object of a static library is linked, so a dependency the
# package leaves out fails the link. The GIF-only program's link line and the
# libraries it needs hold nothing of SDL2, FreeType, fontconfig or X11.
# Needs build, source, libdir and fixture set.
consumer_check() {
  work=$1 root=$2 prefix=$3

  # Only the install: no source tree, no build tree on any path.
  generator=
  if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi
  cmake -S "$source/tests/consumer" -B "$work/cmake" $generator -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$root$prefix" -DCONSUMER_WHOLE_ARCHIVE=ON >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; echo "consumer: find_package(animgraph) failed" >&2; return 1; }
  cmake --build "$work/cmake" --verbose >"$work/cmake-build.log" 2>&1 ||
    { cat "$work/cmake-build.log"; return 1; }
  no_gui_link "find_package" "$(grep -E -- '-o ([^ ]*/)?consumer( |$)' "$work/cmake-build.log")" || return 1

  # The .pc names the prefix the package was made for; the sysroot puts the
  # scratch root in front of its paths.
  mkdir -p "$work/make"
  PKG_CONFIG_PATH="$root$prefix/$libdir/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root" \
    make -C "$source/tests/consumer" OUT="$work/make" WHOLE_ARCHIVE=1 >"$work/make-build.log" 2>&1 ||
    { cat "$work/make-build.log"; return 1; }
  no_gui_link "pkg-config" "$(grep -E -- "-o $work/make/consumer " "$work/make-build.log")" || return 1
  no_gui_link "pkg-config --static" "$(PKG_CONFIG_PATH="$root$prefix/$libdir/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root" \
    pkg-config --libs --static animgraph)" || return 1

  expected=$("$build/animgraph" info "$fixture" | sed -n '1s/.*screen \([0-9]*x[0-9]*\), \([0-9]*\) frames.*/\1, \2 frames/p')
  for program in "$work/cmake/consumer" "$work/make/consumer"; do
    out=$(LD_LIBRARY_PATH="$root$prefix/$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$program" "$fixture" "$work/frame.png")
    echo "$program: $out"
    case "$out" in
      "$expected, animgraph "*) ;;
      *) echo "consumer: expected \"$expected, animgraph ...\"" >&2; return 1 ;;
    esac
    # A PNG signature: the library wrote through libpng.
    [ "$(head -c 4 "$work/frame.png" | od -An -c | tr -d ' ')" = "211PNG" ] ||
      { echo "consumer: $program wrote no PNG" >&2; return 1; }
    rm -f "$work/frame.png"
    needed=$(readelf -d "$program" | grep NEEDED || true)
    no_gui_link "$program needs" "$needed" || return 1
  done
  for program in "$work/cmake/desktop_consumer" "$work/make/desktop_consumer"; do
    out=$(LD_LIBRARY_PATH="$root$prefix/$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" ANIMGRAPH_BACKEND=headless \
      "$program" "$work/form.png") || { echo "consumer: $program failed: $out" >&2; return 1; }
    echo "$program: $out"
    [ "$(head -c 4 "$work/form.png" | od -An -c | tr -d ' ')" = "211PNG" ] ||
      { echo "consumer: $program saved no PNG" >&2; return 1; }
    rm -f "$work/form.png"
  done
}

# no_gui_link WHAT TEXT: fails when TEXT (a link line, a library list) is
# empty or names SDL2, FreeType, fontconfig or X11.
no_gui_link() {
  [ -n "$2" ] || { echo "consumer: $1: no link line found" >&2; return 1; }
  if printf '%s\n' "$2" | grep -Eiq 'sdl2|freetype|fontconfig|x11'; then
    echo "consumer: $1 of the GIF-only program names a GUI library: $2" >&2
    return 1
  fi
  echo "$1 (GIF-only): no SDL2, FreeType, fontconfig or X11"
}
