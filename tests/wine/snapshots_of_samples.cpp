// SPDX-License-Identifier: GPL-2.0-or-later
// The analysis core as every host runs it, in a program of its own so the
// same source can be built natively and for Windows: raw samples in, every
// frame's snapshot out, the samples pushed in uneven pieces as a live host
// receives them. The Wine tests compare the two builds' output byte for byte.
//
//   snapshots_of_samples SAMPLES RATE CHANNELS FPS OUT
//
// SAMPLES holds interleaved little-endian float32 frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/frame_clock.h"
#include "core/snapshot_maker.h"

using namespace vortiga;

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: snapshots_of_samples SAMPLES RATE CHANNELS FPS OUT\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) return 2;
  std::vector<float> samples;
  float chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, sizeof(float), 4096, in)) > 0;) {
    samples.insert(samples.end(), chunk, chunk + got);
  }
  std::fclose(in);
  const std::int64_t rate = std::atoll(argv[2]);
  const int channels = std::atoi(argv[3]);
  const std::int64_t fps = std::atoll(argv[4]);
  const std::int64_t frames = std::int64_t(samples.size()) / channels;

  SnapshotMaker maker = MakeSnapshotMaker(rate);
  std::FILE* out = std::fopen(argv[5], "wb");
  if (out == nullptr) return 2;
  static const std::int64_t kPieces[] = {1, 333, 4096, 17, 1024, 2049};
  std::int64_t pushed = 0;
  std::size_t piece = 0;
  for (std::int64_t n = 0; n < FramesCovering(frames, rate, fps); ++n) {
    const std::int64_t first = FrameFirstSample(n, rate, fps);
    while (!CanMake(maker, first)) {
      const std::int64_t count = std::min(kPieces[piece++ % 6], frames - pushed);
      PushInterleaved(maker,
                      std::span<const float>(samples).subspan(std::size_t(pushed * channels),
                                                              std::size_t(count * channels)),
                      channels);
      pushed += count;
      if (pushed == frames) EndOfSound(maker);
    }
    HostSnapshot snapshot{};
    if (!MakeSnapshot(maker, first, SnapshotTimeMs(first, rate), snapshot)) return 1;
    std::fwrite(&snapshot, sizeof snapshot, 1, out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
