# Two commands do everything on a fresh Debian machine: `make demo` and `make test`.
# What the two programs need to build and run (make demo), then what the tests add.
PROGRAM_PACKAGES := build-essential cmake pkg-config libsdl2-dev libpng-dev libjpeg-dev hershey-fonts-data \
                    libavcodec-dev libavformat-dev libavutil-dev libimagequant-dev
# What matching adds (ZENTX --match, the editor's A): OpenCV's core, imgproc
# and video, dlib and its face landmarks; not needed by make demo.
MATCH_PACKAGES := libopencv-video-dev libdlib-dev libdlib-data
# The install and package tests: the manual pages' and desktop entries'
# checkers, bash completion, what CPack reads the programs with (dpkg-shlibdeps,
# file) and lintian.
INSTALL_TEST_PACKAGES := lintian desktop-file-utils bash-completion man-db dpkg-dev file binutils
PACKAGES := $(PROGRAM_PACKAGES) $(MATCH_PACKAGES) libgtest-dev xvfb xdotool x11-utils ffmpeg imagemagick giflib-tools \
            python3-pil time strace $(INSTALL_TEST_PACKAGES)
# What the benchmarks add: gifsicle, the peer of the animated GIF's size;
# libvips-tools, vipsthumbnail the peer of a PNG photo's import.
BENCH_PACKAGES := gifsicle libvips-tools
# The fuzzing (make fuzz, make fuzz-ui, make fuzz-smoke): clang and its libFuzzer.
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_SECONDS ?= 180
PREFIX ?= /usr/local
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: all deps program-deps match-deps match-programs bench-deps fuzz-deps build programs test test-unit demo bench asan fuzz-build fuzz fuzz-ui fuzz-smoke format clean install uninstall deb

all: build

# Installs those of the packages given that are missing.
define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

program-deps:
	$(call install_missing,$(PROGRAM_PACKAGES))

match-deps:
	$(call install_missing,$(PROGRAM_PACKAGES) $(MATCH_PACKAGES))

bench-deps: deps
	$(call install_missing,$(BENCH_PACKAGES))

fuzz-deps: deps
	$(call install_missing,$(FUZZ_PACKAGES))

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# ZENTX and player alone, without the test programs.
programs: program-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target ZENTX player

# The same with matching: the module zentix_match.so beside them.
match-programs: match-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target ZENTX player

# The programs, the matching module when it can be built, the manual pages,
# desktop entries, icons and bash completion under PREFIX (/usr/local unless
# given), below DESTDIR when given; make uninstall (with the same DESTDIR)
# removes exactly those.
# CMake's manifest and the folders made are copied, as make deb's staging
# install rewrites them.
install: program-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target zentix_installable
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip
	cp $(BUILD)/install_manifest.txt $(BUILD)/installed_files.txt
	cp $(BUILD)/install_new_folders.txt $(BUILD)/installed_folders.txt

uninstall:
	DESTDIR="$(DESTDIR)" cmake -P packaging/uninstall.cmake $(BUILD)/installed_files.txt $(BUILD)/installed_folders.txt
	rm -f $(BUILD)/installed_files.txt $(BUILD)/installed_folders.txt

# The same files as a Debian package, $(BUILD)/zentix_VERSION_ARCH.deb, for
# apt install ./zentix_*.deb; with matching when its libraries are there.
deb: program-deps
	$(call install_missing,dpkg-dev file)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target zentix_installable
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/zentix_*.deb

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The quick inner loop: the tests labelled unit, without real windows or other programs.
test-unit: build
	cd $(BUILD) && ctest -L '^unit$$' --output-on-failure -j $(JOBS)

# Renders the bundled faces into build/demo/MORPH.FLI without a window, then
# plays it in the player until a key or the right mouse button stops it.
# Other files in build/demo (the user's matrices) are kept; without a
# display it says where the animation is instead of playing it.
demo: programs
	bash tools/demo.sh $(BUILD)

# Whole-process timings against ImageMagick and ffmpeg (the MP4 run also
# against libx264 alone on the same frames, its floor), and the animated GIF's
# size against gifsicle, side by side in one run; the full-size animated GIF's
# size and SSIM against ffmpeg's two-pass palette GIF of the same frames; the
# match of two large photos with its error against a known bend.
bench: build bench-deps
	RUNS=9 bash bench/render_bench.sh $(BUILD)/bin/ZENTX
	RUNS=9 bash bench/run_cost_bench.sh $(BUILD)/bin/ZENTX
	bash bench/output_bench.sh $(BUILD)
	RUNS=9 bash bench/fli_bench.sh $(BUILD)
	RUNS=9 bash bench/import_bench.sh $(BUILD)/bin/ZENTX
	bash bench/idle_bench.sh $(BUILD)/bin
	$(BUILD)/bin/planewarp_bench 20 1920 1080 rgb
	$(BUILD)/bin/planewarp_bench 20 1920 1080 yuv
	bash bench/fullsize_bench.sh $(BUILD)
	RUNS=3 bash bench/encoder_floor_bench.sh $(BUILD)
	RUNS=9 bash bench/frame_count_bench.sh $(BUILD)/bin/ZENTX
	bash bench/gif_bench.sh $(BUILD)
	bash bench/agif_bench.sh $(BUILD)
	RUNS=5 bash bench/match_bench.sh $(BUILD)

# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZENTIX_SANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# The libFuzzer harnesses of the readers and of both programs' interfaces,
# built with clang under AddressSanitizer and UndefinedBehaviorSanitizer,
# each run for FUZZ_SECONDS: executions, edges and findings per harness; a
# finding fails the run and is kept with the command that replays it.
fuzz-build: fuzz-deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DZENTIX_FUZZ=ON >/dev/null
	cmake --build build-fuzz -j $(JOBS)

fuzz: fuzz-build
	bash fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# The interfaces alone: the editor and the player driven by event streams.
fuzz-ui: fuzz-build
	bash fuzz/run.sh build-fuzz $(FUZZ_SECONDS) editor_ui player_ui

# The seeds and every earlier finding replayed, then 30 seconds a harness.
fuzz-smoke: fuzz-build
	bash fuzz/run.sh build-fuzz 30

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-fuzz
