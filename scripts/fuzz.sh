#!/bin/sh
# Builds the libFuzzer harnesses with clang and runs each one for a bounded
# time on a scratch copy of its seed corpus. Exits non-zero on any finding.
#
#   FUZZ_SECONDS   seconds per harness (default 60)
#   FUZZ_WORKERS   parallel worker processes per harness (default 1)
#   FUZZ_HARNESSES harnesses to run (default: all of fuzz/*_fuzzer.cpp)
#   FUZZ_BUILD_DIR build directory (default build-fuzz/)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
workers=${FUZZ_WORKERS:-1}

need=""
command -v clang++ >/dev/null 2>&1 || need="$need clang"
dpkg -s libclang-rt-14-dev >/dev/null 2>&1 || need="$need libclang-rt-14-dev"
if [ -n "$need" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $need
  else
    echo "fuzz.sh: missing$need; install as root" >&2
    exit 1
  fi
fi

# The library gets ASan+UBSan and coverage instrumentation; the harnesses add
# the libFuzzer driver (ANIMGRAPH_FUZZ).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DANIMGRAPH_FUZZ=ON -DANIMGRAPH_SANITIZE=ON -DANIMGRAPH_TESTS=OFF -DANIMGRAPH_BENCH=OFF
harnesses=${FUZZ_HARNESSES:-$(cd "$root/fuzz" && ls *_fuzzer.cpp | sed 's/\.cpp$//')}
cmake --build "$build" --target $harnesses

# Inputs larger than these only slow the harness down without new paths.
max_len() {
  case "$1" in
    load_save_fuzzer | render_fuzzer | optimize_fuzzer) echo 16384 ;;
    lzw_fuzzer) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for h in $harnesses; do
  work="$build/corpus/$h"
  artifacts="$build/artifacts/$h"
  rm -rf "$work"
  mkdir -p "$work" "$artifacts"
  cp "$root/fuzz/corpus/$h"/* "$work"/
  # The test fixtures, earlier findings among them, are whole-file seeds too.
  if [ "$h" = load_save_fuzzer ] || [ "$h" = render_fuzzer ] || [ "$h" = optimize_fuzzer ]; then
    (cd "$root/tests/data" && find . -name '*.gif' -size -64k) | while read -r f; do
      cp "$root/tests/data/$f" "$work/$(echo "${f#./}" | tr / _)"
    done
  fi
  dict=""
  case "$h" in
    load_save_fuzzer | extension_fuzzer) dict="-dict=$root/fuzz/gif.dict" ;;
  esac
  # A reader may allocate only what its input's data could fill: one
  # allocation beyond this is a finding, though it would fit the RSS limit.
  malloc=""
  case "$h" in
    png_fuzzer | icon_fuzzer | bmp_fuzzer) malloc="-malloc_limit_mb=512" ;;
  esac
  fork=""
  [ "$workers" -gt 1 ] && fork="-fork=$workers"
  echo "== $h: ${seconds}s, $workers worker(s)"
  if ! "$build/$h" "$work" $dict $fork -max_len="$(max_len "$h")" $malloc -max_total_time="$seconds" \
      -timeout=25 -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$artifacts/"; then
    echo "fuzz.sh: $h found a problem; inputs in $artifacts" >&2
    status=1
  fi
done
exit $status
