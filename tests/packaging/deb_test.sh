#!/bin/sh
# Builds the Debian package of the build with CPack, installs it with dpkg
# into a scratch root, checks where its files went and what it declares, and
# builds tests/consumer/ against what it installed.
# Usage: deb_test.sh BUILD_DIR SOURCE_DIR LIBDIR FIXTURE.gif
set -eu
build=$1 source=$2 libdir=$3 fixture=$4
. "$(dirname "$0")/consumer_build.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/animgraph_*.deb)

# A root of its own with an empty package database; what the package depends
# on is installed on this machine, not in there.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless -i "$deb" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; exit 1; }
dpkg --root="$root" -L animgraph | sort >"$work/files"

fail=0
complain() { echo "deb_test: $*" >&2; fail=1; }

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
for path in \
  /usr/bin/animgraph \
  /usr/include/animgraph/animgraph.h \
  /usr/include/animgraph/version.h \
  /usr/include/animgraph/gif/document.h \
  "/usr/lib/$multiarch/cmake/animgraph/animgraphConfig.cmake" \
  "/usr/lib/$multiarch/cmake/animgraph/animgraphConfigVersion.cmake" \
  "/usr/lib/$multiarch/cmake/animgraph/animgraphTargets.cmake" \
  "/usr/lib/$multiarch/pkgconfig/animgraph.pc" \
  "/usr/lib/$multiarch/pkgconfig/animgraph-desktop.pc" \
  "/usr/lib/$multiarch/cmake/animgraph/animgraphDesktopTargets.cmake" \
  /usr/include/animgraph/desktop.h \
  /usr/include/animgraph/platform/windows/form.h \
  /usr/share/doc/animgraph/copyright \
  /usr/share/man/man1/animgraph.1 \
  /usr/share/bash-completion/completions/animgraph; do
  grep -qx "$path" "$work/files" || complain "$path is missing"
  [ -f "$root$path" ] || complain "$path is not installed in the root"
done
grep -Eqx "/usr/lib/$multiarch/libanimgraph\.(a|so\.[0-9.]+)" "$work/files" || complain "no libanimgraph under /usr/lib/$multiarch"
grep -Eqx "/usr/lib/$multiarch/libanimgraph-desktop\.(a|so\.[0-9.]+)" "$work/files" || complain "no libanimgraph-desktop under /usr/lib/$multiarch"
if [ -f "$build/kinekey-demo" ]; then
  grep -qx /usr/bin/kinekey-demo "$work/files" || complain "/usr/bin/kinekey-demo is missing"
fi
grep -q '^/usr/local' "$work/files" && complain "files in /usr/local: $(grep '^/usr/local' "$work/files" | head -3)"
outside=$(grep '^/usr/lib/' "$work/files" | grep -v "^/usr/lib/$multiarch" || true)
[ -z "$outside" ] || complain "files in /usr/lib outside /usr/lib/$multiarch: $outside"
grep -q 'Permission is hereby granted' "$root/usr/share/doc/animgraph/copyright" || complain "copyright lacks the license"
if command -v man >/dev/null 2>&1; then
  MANPATH="$root/usr/share/man" man animgraph 2>/dev/null | grep -q 'animgraph edit' || complain "man animgraph does not read the page"
fi
grep -qx 'prefix=/usr' "$root/usr/lib/$multiarch/pkgconfig/animgraph.pc" || complain "animgraph.pc does not name the prefix /usr"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The -dev packages of a static link come from both libraries' link lines.
for package in libc6 libstdc++6 libpng libsdl2 libfreetype libfontconfig libx11; do
  echo "$depends" | grep -q "$package" || complain "Depends lacks $package"
done
[ $fail = 0 ] || exit 1

mkdir "$work/consumer"
consumer_check "$work/consumer" "$root" /usr
