#!/bin/sh
# Installs the build into a fresh prefix, then builds tests/consumer/ against
# it twice, with find_package and with pkg-config, and runs both on a GIF.
# Usage: consumer_test.sh BUILD_DIR SOURCE_DIR LIBDIR FIXTURE.gif
set -eu
build=$1 source=$2 libdir=$3 fixture=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

# Only the prefix: no source tree, no build tree on any path.
generator=
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi
cmake -S "$source/tests/consumer" -B "$work/cmake" $generator -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; echo "consumer_test: find_package(animgraph) failed" >&2; exit 1; }
cmake --build "$work/cmake"

mkdir -p "$work/make"
PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" make -s -C "$source/tests/consumer" OUT="$work/make"

expected=$("$build/animgraph" info "$fixture" | sed -n '1s/.*screen \([0-9]*x[0-9]*\), \([0-9]*\) frames.*/\1, \2 frames/p')
for program in "$work/cmake/consumer" "$work/make/consumer"; do
  out=$(LD_LIBRARY_PATH="$prefix/$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$program" "$fixture" "$work/frame.png")
  echo "$program: $out"
  case "$out" in
    "$expected, animgraph "*) ;;
    *) echo "consumer_test: expected \"$expected, animgraph ...\"" >&2; exit 1 ;;
  esac
  # A PNG signature: the library wrote through libpng.
  [ "$(head -c 4 "$work/frame.png" | od -An -c | tr -d ' ')" = "211PNG" ] ||
    { echo "consumer_test: $program wrote no PNG" >&2; exit 1; }
  rm -f "$work/frame.png"
done
