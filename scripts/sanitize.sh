#!/bin/sh
# Builds the library and the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs it. Exits non-zero on any finding.
# SANITIZE_BUILD_DIR overrides the build directory (default build-sanitize/).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${SANITIZE_BUILD_DIR:-$root/build-sanitize}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DANIMGRAPH_SANITIZE=ON -DANIMGRAPH_TESTS=ON -DANIMGRAPH_BENCH=OFF
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
