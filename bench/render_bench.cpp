// SPDX-License-Identifier: GPL-2.0-or-later
// The render path at 1280 x 720, 60 fps, on one core: for every video frame
// the snapshot from the streamed audio, the background of the frame before,
// and the module's DrawFrame. The whole render to MP4, ffmpeg included, is
// timed against ffmpeg's own showwaves by bench/render-vs-showwaves.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/frame_clock.h"
#include "host/audio/demo_track.h"
#include "host/audio/snapshot_stream.h"
#include "host/audio/sound_memory.h"
#include "core/background.h"
#include "host/video/yuv_frame.h"
#include "visualizer/draw_frame.h"

using namespace vortiga;

namespace {

constexpr std::int32_t kWidth = 1280, kHeight = 720, kFps = 60;

// The demo track's WAV file, made once and held in memory: the stream
// decodes it as a render decodes a file.
SoundSource OpenDemo() {
  static const std::vector<std::uint8_t> wav = DemoWav();
  return OpenSoundMemory(wav, "the demo track");
}

// Frames in order through the whole track, starting again at its end (the
// restart, a file open, is left out of the timing).
struct FrameWalk {
  SnapshotStream stream = MakeSnapshotStream(OpenDemo(), kFps, 0);
  std::int64_t frames = FramesCovering(kDemoFrames, kDemoRate, kFps);
  std::int64_t n = 0;
  void Next(benchmark::State& state, HostSnapshot& snapshot) {
    if (n == frames) {
      state.PauseTiming();
      stream = MakeSnapshotStream(OpenDemo(), kFps, 0);
      n = 0;
      state.ResumeTiming();
    }
    BuildSnapshot(stream, n++, snapshot);
  }
};

void BM_RenderFrame(benchmark::State& state) {
  const auto background = static_cast<Background>(state.range(0));
  state.SetLabel(background == Background::Fade    ? "fade"
                 : background == Background::Clear ? "clear"
                                                   : "keep");
  FrameWalk walk;
  HostSnapshot snapshot{};
  std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
  for (auto _ : state) {
    walk.Next(state, snapshot);
    ApplyBackground(pixels, background, FadeFactor(kFps));
    DrawFrame(pixels.data(), kWidth, kHeight, kWidth, ForModule(snapshot));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());  // items/s is frames/s
}
BENCHMARK(BM_RenderFrame)
    ->ArgName("background")
    ->Arg(int(Background::Fade))
    ->Arg(int(Background::Clear))
    ->Arg(int(Background::Keep));

// The parts alone, to see where a frame's time goes.
void BM_Snapshot(benchmark::State& state) {
  FrameWalk walk;
  HostSnapshot snapshot{};
  for (auto _ : state) {
    walk.Next(state, snapshot);
    benchmark::DoNotOptimize(snapshot);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Snapshot);

void BM_Fade(benchmark::State& state) {
  std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight, 0x00C08040);
  for (auto _ : state) {
    ApplyBackground(pixels, Background::Fade, FadeFactor(kFps));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Fade);

// Not part of drawing, but of every video frame: what the encoder is fed.
void BM_YuvConversion(benchmark::State& state) {
  std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint32_t(i * 2654435761u);
  std::vector<std::uint8_t> planes(pixels.size() * 3 / 2);
  for (auto _ : state) {
    ConvertToYuv420(pixels, kWidth, kHeight, planes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_YuvConversion);

}  // namespace

BENCHMARK_MAIN();
