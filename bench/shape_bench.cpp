// SPDX-License-Identifier: GPL-2.0-or-later
// How long the rasterizers take on their own, per mode and radius.
#include <benchmark/benchmark.h>

#include <vector>

#include "raster/surface.h"

namespace {

// Times line and circle plotting into a 1024x1024 buffer that is allocated once per run and not
// cleared between passes, so later passes combine with what earlier ones left. Both report their
// throughput in plotted points.
void BM_DrawLine(benchmark::State& state) {
  std::vector<std::uint32_t> pixels(1024 * 1024);
  Surface surface{pixels.data(), 1024, 1024, 1024};
  const auto mode = static_cast<PlotMode>(state.range(0));
  for (auto _ : state) {
    // The 128 end points lie 8 apart on row 0. Each line spans all 1024 rows, hence 128 * 1024
    // points a pass.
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
  // Radius 30 counts 8 * (21.2 + 1), cut to 177 points. Radius 1000 reaches past the surface, yet
  // its whole outline is counted.
  state.SetItemsProcessed(state.iterations() *
                          std::int64_t(8 * (radius / 1.4142 + 1)));  // about 8 plots a pass
}
BENCHMARK(BM_DrawCircle)->ArgName("radius")->Arg(30)->Arg(240)->Arg(1000);

}  // namespace
