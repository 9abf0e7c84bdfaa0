# The commands a person types. Everything else lives in CMake.
NATIVE := build/native
WIN32 := build/win32
JOBS ?= $(shell nproc)

.PHONY: all deps build demo test bench fuzz clean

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

test: build
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)

bench: build
	$(NATIVE)/bench/vortiga_bench

clean:
	rm -rf build

# Coverage-guided fuzzing with libFuzzer (clang); runs until stopped or FUZZ_SECONDS pass.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVORTIGA_LIBFUZZER=ON -DVORTIGA_BUILD_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS) --target frame_fuzzer
	mkdir -p build/fuzz/corpus
	build/fuzz/tests/frame_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=4096 build/fuzz/corpus tests/fuzz/seeds
