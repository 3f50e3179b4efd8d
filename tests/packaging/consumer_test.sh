#!/bin/sh
# Installs the build into a fresh prefix, then builds tests/consumer/ against
# it with find_package and with pkg-config, and runs both on a GIF.
# Usage: consumer_test.sh BUILD_DIR SOURCE_DIR LIBDIR FIXTURE.gif
set -eu
build=$1 source=$2 libdir=$3 fixture=$4
. "$(dirname "$0")/consumer_build.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
consumer_check "$work" "" "$work/prefix"
