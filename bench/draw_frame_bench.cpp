// How long a frame and its shapes take. The player calls DrawFrame once per
// video frame, so a 640 x 480 frame must stay far below a millisecond.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "raster/surface.h"
#include "visualizer/draw_frame.h"

namespace {

AudioSnapshot MusicLikeSnapshot(std::uint8_t radiusA, std::uint8_t depthA, std::uint8_t radiusB,
                                std::uint8_t depthB) {
  AudioSnapshot snapshot{};
  for (int k = 0; k < 256; ++k) {
    snapshot.waveform[0][k] = std::int16_t(16000 * std::sin(k * 0.07) + 5000 * std::sin(k * 0.9));
    snapshot.waveform[1][k] = std::int16_t(14000 * std::sin(k * 0.05 + 1) + 6000 * std::sin(k * 1.3));
  }
  snapshot.spectrum[3] = radiusA;
  snapshot.spectrum[12] = depthA;
  snapshot.spectrum[260] = radiusB;
  snapshot.spectrum[267] = depthB;
  return snapshot;
}

void BM_DrawFrame(benchmark::State& state) {
  const auto width = std::int32_t(state.range(0));
  const auto height = std::int32_t(state.range(1));
  const bool rings = state.range(2) != 0;
  const AudioSnapshot snapshot =
      rings ? MusicLikeSnapshot(255, 255, 200, 255) : MusicLikeSnapshot(0, 0, 0, 0);
  std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrawFrame(pixels.data(), width, height, width, &snapshot));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawFrame)
    ->ArgNames({"width", "height", "rings"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 1})
    ->Args({320, 240, 1});

void BM_DrawLine(benchmark::State& state) {
  std::vector<std::uint32_t> pixels(1024 * 1024);
  Surface surface{pixels.data(), 1024, 1024, 1024};
  const auto mode = static_cast<PlotMode>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < 1024; i += 8) surface.DrawLine(0, 1023, i, 0, 0x7F7F7F00, mode);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 128 * 1024);  // points
}
BENCHMARK(BM_DrawLine)->ArgName("mode")->Arg(0)->Arg(1)->Arg(3);

void BM_DrawCircle(benchmark::State& state) {
  std::vector<std::uint32_t> pixels(1024 * 1024);
  Surface surface{pixels.data(), 1024, 1024, 1024};
  const auto radius = std::int32_t(state.range(0));
  for (auto _ : state) {
    surface.DrawCircle(512, 512, radius, 0xFF7FFF00, PlotMode::Xor);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() *
                          std::int64_t(8 * (radius / 1.4142 + 1)));  // about 8 plots a pass
}
BENCHMARK(BM_DrawCircle)->ArgName("radius")->Arg(30)->Arg(240)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
