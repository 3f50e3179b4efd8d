# make demo | make build | make test | make docs | make bench | make bench-render | make bench-timing | make bench-demo | make bench-optimize | make bench-lossy | make bench-reduce | make sanitize | make tsan | make fuzz
# make install [PREFIX=/usr/local] [DESTDIR=...] | make deb
# (BUILD_DIR=... to build elsewhere)
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps configure build test demo docs install deb bench bench-render bench-timing bench-demo bench-optimize bench-lossy bench-reduce sanitize tsan fuzz clean

all: build

# What scripts/deps.sh installs depends on the target asked for: a target's
# value reaches the deps it depends on.
DEPS_FOR ?= build
demo: DEPS_FOR = demo
install: DEPS_FOR = install
test sanitize tsan: DEPS_FOR = test
deb: DEPS_FOR = deb
docs: DEPS_FOR = docs
bench bench-render bench-timing bench-demo bench-optimize bench-lossy bench-reduce: DEPS_FOR = bench

deps:
	@scripts/deps.sh $(DEPS_FOR)

# Ninja when it is there; an existing build folder keeps the generator it has.
configure: deps
	@if [ -f "$(BUILD_DIR)/CMakeCache.txt" ]; then \
	  cmake -S . -B "$(BUILD_DIR)" -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); \
	elif command -v ninja >/dev/null 2>&1; then \
	  cmake -S . -B "$(BUILD_DIR)" -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); \
	else \
	  cmake -S . -B "$(BUILD_DIR)" -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); \
	fi

build: configure
	cmake --build "$(BUILD_DIR)" --parallel $(JOBS)

# No tests found (GoogleTest missing when configuring) is a failure, not a pass.
test: build
	cd "$(BUILD_DIR)" && ctest --output-on-failure --no-tests=error -j2

# The Kinekey Demo in a window; without a display, a headless tour that saves
# screenshots in $(BUILD_DIR)/demo/. Builds only the demo and what it links.
demo: configure
	cmake --build "$(BUILD_DIR)" --parallel $(JOBS) --target kinekey-demo
	"$(BUILD_DIR)/kinekey-demo"

# The API reference from the header comments, with Doxygen, in
# $(BUILD_DIR)/docs/html/; Doxygen's warnings go to $(BUILD_DIR)/docs/warnings.txt,
# the public classes without a comment to $(BUILD_DIR)/docs/undocumented.txt.
docs: configure
	cmake --build "$(BUILD_DIR)" --target docs

# The library, its headers, the programs, the CMake package and the pkg-config
# file under PREFIX (DESTDIR, when set, is put in front of every path).
install: build
	cmake --install "$(BUILD_DIR)" --prefix "$(PREFIX)"

# A Debian package of the same (prefix /usr), as $(BUILD_DIR)/animgraph_VERSION_ARCH.deb.
deb: build
	cd "$(BUILD_DIR)" && cpack -G DEB

bench: build
	@test -x "$(BUILD_DIR)/animgraph_bench" || { echo "animgraph_bench was not built (is libgif-dev installed?)" >&2; exit 1; }
	"$(BUILD_DIR)/animgraph_bench"

# Composited frames per second, animgraph against giflib and Wuffs, on generated animations.
bench-render: build
	@test -x "$(BUILD_DIR)/animgraph_render_bench" || { echo "animgraph_render_bench was not built (is libgif-dev installed?)" >&2; exit 1; }
	"$(BUILD_DIR)/animgraph_render_bench"

# The Kinekey Demo's CPU use in a window under Xvfb, both glyphs animating.
bench-demo: build
	sh bench/demo_idle_cpu.sh "$(BUILD_DIR)/kinekey-demo"

# How a threaded painter keeps time, and its CPU use between frames.
bench-timing: build
	"$(BUILD_DIR)/animgraph_painter_timing"

# Sizes after animgraph optimize beside gifsicle -O2 and -O3, on animations ImageMagick makes.
bench-optimize: build
	BUILD_DIR="$(BUILD_DIR)" bench/optimize_size.sh

# Only the lossy table of bench-optimize: --lossy=N beside gifsicle -O3 --lossy=N, size and PSNR
# (FILES=... for other animations than the three bench files).
bench-lossy: build
	BUILD_DIR="$(BUILD_DIR)" bench/lossy_bench.sh $(FILES)

# Color reduction of stills (generated pictures and photographs) against ImageMagick and pngquant,
# and of 100-frame clips against ffmpeg's palette: PSNR, size and time.
bench-reduce: build
	ANIMGRAPH="$(BUILD_DIR)/animgraph" bench/reduce_bench.sh
	ANIMGRAPH="$(BUILD_DIR)/animgraph" bench/clip_bench.sh

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/).
sanitize: deps
	scripts/sanitize.sh

# The thread, painter and drawing tests built with ThreadSanitizer (build-tsan/; TSAN_FILTER picks others).
tsan: deps
	scripts/tsan.sh

# Each libFuzzer harness for FUZZ_SECONDS (default 60) seconds (clang, build-fuzz/).
fuzz: deps
	scripts/fuzz.sh

clean:
	rm -rf "$(BUILD_DIR)"
