# SPDX-License-Identifier: GPL-2.0-or-later
# The commands a person types. Everything else lives in CMake.
NATIVE := build/native
WIN32 := build/win32
ASAN := build/asan
TSAN := build/tsan
FUZZ := build/fuzz
WEB := build/web
WEB_TREE := build/web-tree
JOBS ?= $(shell nproc)
# The sanitizer trees' tests stop at the first report and fail.
SANITIZER_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

.PHONY: all deps build web serve demo demo-build test sanitizer-trees asan-tree tsan-tree fuzz-tree fuzz-frame fuzz-host fuzz-both \
	bench fuzz clean install uninstall install-obs uninstall-obs deb install-kodi uninstall-kodi \
	install-audacious uninstall-audacious audacious-tree install-vlc uninstall-vlc

all: build

# What install-deps brings: the demo's packages for make demo, all for the rest.
DEPS_SET ?= test
deps:
	@scripts/install-deps $(DEPS_SET)

# The native tree's optional parts (cmake/parts.cmake): make build builds each
# one whose packages are installed, make test needs every one (the configure
# stops when one cannot be built), make demo builds none of them.
PARTS := TESTS BENCH GSTREAMER OBS KODI AUDACIOUS VLC
PARTS_ON := $(PARTS:%=-DVORTIGA_BUILD_%=ON)
NATIVE_PARTS ?= $(PARTS_ON) -DVORTIGA_REQUIRE_PARTS=OFF
NATIVE_CONFIG = -DCMAKE_BUILD_TYPE=Release -DVORTIGA_WIN32_DIR=$(abspath $(WIN32))
WIN32_CONFIG = -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake

# KissFFT's source comes from Debian's source package, for every build alike.
build: deps
	@scripts/fetch-kissfft
	cmake -S . -B $(NATIVE) $(NATIVE_CONFIG) $(NATIVE_PARTS)
	cmake --build $(NATIVE) -j $(JOBS)
	cmake -S . -B $(WIN32) $(WIN32_CONFIG)
	cmake --build $(WIN32) -j $(JOBS)

# Only what scripts/demo runs, on the demo's packages alone: the tool and the
# module natively, and the 32-bit tool and DLL; no host plug-in, test or benchmark.
demo-build: DEPS_SET = demo
demo-build: deps
	@scripts/fetch-kissfft
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release $(PARTS:%=-DVORTIGA_BUILD_%=OFF)
	cmake --build $(NATIVE) -j $(JOBS) --target vortiga Vortiga
	cmake -S . -B $(WIN32) $(WIN32_CONFIG)
	cmake --build $(WIN32) -j $(JOBS) --target vortiga Vortiga

# The page: the module, the analysis core and the frame pipeline compiled
# with Debian's emscripten into build/web, beside the page's own files.
# emscripten's tools find their JavaScript helpers through NODE_PATH.
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
WEB_SIMD ?= -msimd128
PORT ?= 8000
# This machine only, unless asked (HOST=0.0.0.0): the page runs only on
# localhost or https anyway, as browsers give sound worklets to secure pages alone.
HOST ?= 127.0.0.1
web: deps
	@scripts/fetch-kissfft
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_TREE) -DCMAKE_BUILD_TYPE=Release -DVORTIGA_WEB_OUT=$(CURDIR)/$(WEB) \
		-DCMAKE_C_FLAGS="$(WEB_SIMD)" -DCMAKE_CXX_FLAGS="$(WEB_SIMD)"
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_TREE) -j $(JOBS)

serve: web
	@echo "The page is at http://localhost:$(PORT)/ (Ctrl-C stops the server)"
	python3 -m http.server -d $(WEB) --bind $(HOST) $(PORT)

demo: demo-build
	@scripts/demo

# The native suite, then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer (build/asan), the concurrent frames under
# ThreadSanitizer (build/tsan), and a bounded libFuzzer run (build/fuzz).
# The three extra trees build side by side. The native suite runs the page
# (make web) in both browsers too. Every part of the native tree is built,
# each host with its tests: a missing package stops the configure, no host is skipped.
test: NATIVE_PARTS = $(PARTS_ON) -DVORTIGA_REQUIRE_PARTS=ON
test: build web
	@$(MAKE) --no-print-directory -j 3 sanitizer-trees
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(TSAN) --output-on-failure -L concurrency
	@$(MAKE) --no-print-directory fuzz-both FUZZ_RUN_SECONDS=$(FUZZ_TEST_SECONDS)

sanitizer-trees: asan-tree tsan-tree fuzz-tree

asan-tree: deps
	@scripts/fetch-kissfft
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTIGA_SANITIZE=address,undefined -DVORTIGA_BUILD_TESTS=ON -DVORTIGA_BUILD_BENCH=OFF -DVORTIGA_REQUIRE_PARTS=ON
	MAKEFLAGS= cmake --build $(ASAN) -j $(JOBS)

# Only what the concurrent tests run: the module, the tool and the test.
tsan-tree: deps
	@scripts/fetch-kissfft
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTIGA_SANITIZE=thread -DVORTIGA_BUILD_TESTS=ON -DVORTIGA_BUILD_BENCH=OFF -DVORTIGA_REQUIRE_PARTS=ON
	MAKEFLAGS= cmake --build $(TSAN) -j $(JOBS) --target Vortiga vortiga vortiga_concurrency_tests

# Native timings against both yardsticks, then the same frames in the DLL under Wine;
# then the render path per frame, and the whole render to MP4 against ffmpeg's showwaves;
# then the live window under Xvfb: frames late, CPU per frame, and the sync;
# then DrawFrame in WebAssembly against native, and the page's frame rate, in headless Chromium.
bench: build web
	$(NATIVE)/bench/vortiga_bench --export=$(NATIVE)/bench/export
	scripts/bench-wine $(NATIVE)/bench/export $(NATIVE) $(WIN32)
	$(NATIVE)/bench/vortiga_render_bench
	bench/render-vs-showwaves $(NATIVE)
	bench/gst-vs-wavescope $(NATIVE)
	bench/live-bench $(NATIVE)
	bench/web-speed $(NATIVE) $(WEB) $(WEB_TREE)

clean:
	rm -rf build

# Everything built, under DESTDIR/PREFIX (scripts/install says where each
# file goes): the tool, its module files, the page, the man page, the
# completions, the desktop entry, its icon and metainfo, and every host
# plug-in by its own scripts/install-<host>. PREFIX=~/.local installs for the
# user alone, without root, each host plug-in where that host looks.
PREFIX ?= /usr/local
DESTDIR ?=
INSTALL_ENV = PREFIX='$(PREFIX)' DESTDIR='$(DESTDIR)'
install: build
	$(INSTALL_ENV) scripts/install install $(NATIVE) $(WIN32) $(WEB)

uninstall:
	$(INSTALL_ENV) scripts/install uninstall $(NATIVE) $(WIN32) $(WEB)

# The OBS Studio source alone: for the user (~/.config/obs-studio/plugins/vortiga),
# or with PREFIX (and DESTDIR) into OBS's own layout under it.
# PREFIX counts only when given (on the command line or in the environment).
HOST_INSTALL_ENV = $(if $(filter file,$(origin PREFIX)),env -u PREFIX,PREFIX='$(PREFIX)') DESTDIR='$(DESTDIR)'
install-obs: build
	$(HOST_INSTALL_ENV) scripts/install-obs install $(NATIVE)

uninstall-obs:
	$(HOST_INSTALL_ENV) scripts/install-obs uninstall $(NATIVE)

# The VLC visualization alone, with its module, in VLC's plug-in layout under
# DESTDIR/PREFIX, VLC's plug-in cache regenerated there: PREFIX=/usr is the
# folder Debian's VLC loads its plug-ins from; under another prefix VLC needs
# VLC_PLUGIN_PATH (the script says which). Without PREFIX given: VLC's own.
install-vlc: build
	$(HOST_INSTALL_ENV) scripts/install-vlc install $(NATIVE)

uninstall-vlc:
	$(HOST_INSTALL_ENV) scripts/install-vlc uninstall $(NATIVE)

# Debian packages built with debhelper into build/deb: vortiga (the tool, its
# module files, the man page, completions and desktop files) and one package
# per host plug-in (gstreamer1.0-vortiga, ...). `apt-get install ./build/deb/*.deb`.
DEB := build/deb
deb: deps
	@scripts/fetch-kissfft
	scripts/build-deb $(DEB)

# The Kodi add-on visualization.vortiga and its module alone: the user's
# Kodi add-on folder (~/.kodi/addons), or with PREFIX given Kodi's system
# folders under it (PREFIX=/usr: Debian's Kodi's own), DESTDIR honoured.
# PREFIX counts only when given, not install's /usr/local.
KODI_PREFIX = $(if $(filter command line environment,$(origin PREFIX)),$(PREFIX))
install-kodi: build
	PREFIX='$(KODI_PREFIX)' DESTDIR='$(DESTDIR)' scripts/install-kodi install $(NATIVE)

uninstall-kodi:
	PREFIX='$(KODI_PREFIX)' DESTDIR='$(DESTDIR)' scripts/install-kodi uninstall $(NATIVE)

# The Audacious visualization, its module and its sound tap, in the plug-in
# folder of the system's Audacious (PREFIX unset; needs root) or of the
# Audacious installed in PREFIX (only when given, as for OBS); DESTDIR
# honoured. `make audacious-tree` lays out build/audacious-tree/bin/audacious,
# an Audacious that loads the plug-in straight from this build.
install-audacious: build
	$(HOST_INSTALL_ENV) scripts/install-audacious install $(NATIVE)

uninstall-audacious:
	$(HOST_INSTALL_ENV) scripts/install-audacious uninstall $(NATIVE)

audacious-tree: build
	scripts/install-audacious tree $(NATIVE) build/audacious-tree

# Coverage-guided fuzzing with libFuzzer (clang): the frame harness and the
# host input harness side by side. `make fuzz` runs them until stopped, or for
# FUZZ_SECONDS; `make test` runs them for FUZZ_TEST_SECONDS. Any finding (a
# crash, a failed check, a leak, an input slower than 10 s) fails the run and
# is kept in build/fuzz/findings.
FUZZ_SECONDS ?= 0
FUZZ_TEST_SECONDS ?= 60
FUZZ_JOBS ?= 2
FUZZ_LSAN := LSAN_OPTIONS=suppressions=$(CURDIR)/tests/fuzz/lsan.supp
# $(1) harness, $(2) seed folder, $(3) longest input, $(4) seconds
define fuzz_run
	mkdir -p $(FUZZ)/corpus/$(1) $(FUZZ)/findings
	$(FUZZ_LSAN) $(FUZZ)/tests/$(1) -fork=$(FUZZ_JOBS) -max_total_time=$(4) -max_len=$(3) -timeout=10 \
		-rss_limit_mb=2048 -artifact_prefix=$(FUZZ)/findings/$(1)- $(FUZZ)/corpus/$(1) $(2)
endef

fuzz-tree: deps
	@scripts/fetch-kissfft
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVORTIGA_LIBFUZZER=ON -DVORTIGA_BUILD_TESTS=ON -DVORTIGA_BUILD_BENCH=OFF -DVORTIGA_REQUIRE_PARTS=ON
	MAKEFLAGS= cmake --build $(FUZZ) -j $(JOBS) --target frame_fuzzer host_input_fuzzer

fuzz-frame:
	$(call fuzz_run,frame_fuzzer,tests/fuzz/seeds,4096,$(FUZZ_RUN_SECONDS))

fuzz-host:
	$(call fuzz_run,host_input_fuzzer,tests/fuzz/host_seeds,16384,$(FUZZ_RUN_SECONDS))

fuzz-both:
	@$(MAKE) --no-print-directory -j 2 fuzz-frame fuzz-host

fuzz: fuzz-tree
	@$(MAKE) --no-print-directory fuzz-both FUZZ_RUN_SECONDS=$(FUZZ_SECONDS)
