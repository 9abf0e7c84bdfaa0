# The commands a person types. Everything else lives in CMake.
NATIVE := build/native
WIN32 := build/win32
ASAN := build/asan
TSAN := build/tsan
JOBS ?= $(shell nproc)
# The sanitizer trees' tests stop at the first report and fail.
SANITIZER_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

.PHONY: all deps build demo test sanitizer-trees asan-tree tsan-tree bench fuzz clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release -DVORTIGA_WIN32_DIR=$(CURDIR)/$(WIN32)
	cmake --build $(NATIVE) -j $(JOBS)
	cmake -S . -B $(WIN32) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake
	cmake --build $(WIN32) -j $(JOBS)

demo: build
	@scripts/demo

# The native suite, then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer (build/asan), and the concurrent frames under
# ThreadSanitizer (build/tsan). The sanitizer trees build side by side.
test: build
	@$(MAKE) --no-print-directory -j 2 sanitizer-trees
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(TSAN) --output-on-failure -L concurrency

sanitizer-trees: asan-tree tsan-tree

asan-tree: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTIGA_SANITIZE=address,undefined -DVORTIGA_BUILD_BENCH=OFF
	MAKEFLAGS= cmake --build $(ASAN) -j $(JOBS)

# Only what the concurrent tests run: the module, the tool and the test.
tsan-tree: deps
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTIGA_SANITIZE=thread -DVORTIGA_BUILD_BENCH=OFF
	MAKEFLAGS= cmake --build $(TSAN) -j $(JOBS) --target Vortiga vortiga vortiga_concurrency_tests

# Native timings against both yardsticks, then the same frames in the DLL under Wine.
bench: build
	$(NATIVE)/bench/vortiga_bench --export=$(NATIVE)/bench/export
	scripts/bench-wine $(NATIVE)/bench/export $(NATIVE) $(WIN32)

clean:
	rm -rf build

# Coverage-guided fuzzing with libFuzzer (clang); runs until stopped or FUZZ_SECONDS pass.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVORTIGA_LIBFUZZER=ON -DVORTIGA_BUILD_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS) --target frame_fuzzer
	mkdir -p build/fuzz/corpus
	build/fuzz/tests/frame_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=4096 build/fuzz/corpus tests/fuzz/seeds
