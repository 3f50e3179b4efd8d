#!/bin/sh
# Builds the library and the tests with ThreadSanitizer and runs the tests
# that involve threads. Exits non-zero on any finding.
# TSAN_FILTER picks the tests (a gtest filter, default the thread, painter
# and drawing tests); TSAN_BUILD_DIR overrides the build directory
# (default build-tsan/).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TSAN_BUILD_DIR:-$root/build-tsan}
filter=${TSAN_FILTER:-'*Thread*:*Painter*:*Draw*:*FrameRender*:*Copy*'}

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DANIMGRAPH_TSAN=ON -DANIMGRAPH_SANITIZE=OFF -DANIMGRAPH_TESTS=ON -DANIMGRAPH_BENCH=OFF
cmake --build "$build" --target animgraph_tests

# Newer kernels randomise mappings more widely than ThreadSanitizer expects
# ("unexpected memory mapping"); it runs fine with randomisation off.
run=""
if "$build/animgraph_tests" --gtest_list_tests 2>&1 >/dev/null | grep -q "unexpected memory mapping"; then
  run="setarch $(uname -m) -R"
fi
cd "$root"
exec $run "$build/animgraph_tests" --gtest_filter="$filter"
