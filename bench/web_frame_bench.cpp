// SPDX-License-Identifier: GPL-2.0-or-later
// bench: DrawFrame as the page calls it, through QueryModule into a buffer
// whose pitch is its width, with the rings at full reach and depth. The same
// file is built natively (this main) and into WebAssembly for headless
// Chromium (vortiga_bench_draw, timed by bench/web-speed), so one run of
// `make bench` sets the two side by side.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/music_snapshot.h"
#include "module/module_descriptor.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#define VORTIGA_BENCH_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define VORTIGA_BENCH_EXPORT
#endif

namespace {

std::vector<std::uint32_t> pixels;
const AudioSnapshot kSnapshot = MusicLikeSnapshot(true);

}  // namespace

// Draws `frames` frames of width x height, one over the other; returns the
// sum of DrawFrame's results, so that nothing is left out.
extern "C" VORTIGA_BENCH_EXPORT std::int32_t vortiga_bench_draw(std::int32_t width, std::int32_t height,
                                                                std::int32_t frames) {
  pixels.resize(std::size_t(width) * std::size_t(height));
  const DrawFrameRoutine draw = QueryModule()->drawFrame;
  std::int32_t sum = 0;
  for (std::int32_t i = 0; i < frames; ++i) sum += draw(pixels.data(), width, height, width, &kSnapshot);
  return sum;
}

#if !defined(__EMSCRIPTEN__)
// Prints the fastest of `repetitions` runs of `frames` frames, in microseconds a frame.
int main(int argc, char** argv) {
  const int width = argc > 1 ? std::atoi(argv[1]) : 1920;
  const int height = argc > 2 ? std::atoi(argv[2]) : 1080;
  const int frames = argc > 3 ? std::atoi(argv[3]) : 20;
  const int repetitions = argc > 4 ? std::atoi(argv[4]) : 15;
  double fastest = 1e300;
  for (int r = 0; r < repetitions; ++r) {
    const auto start = std::chrono::steady_clock::now();
    if (vortiga_bench_draw(width, height, frames) != frames) return 1;
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    fastest = std::min(fastest, took.count() / frames);
  }
  std::printf("%.1f\n", fastest);
  return 0;
}
#endif
