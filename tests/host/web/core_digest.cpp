// SPDX-License-Identifier: GPL-2.0-or-later
// The analysis core's floats, natively and in WebAssembly: one line per
// result, a 64-bit FNV-1a digest of its bytes, printed by the same source
// built by both compilers, so that `web_core_digest` compares glibc's libm
// with emscripten's where the page cannot look: the analyzer's Hann window,
// powers and bands at every kind of rate, the demo track's float samples,
// and the snapshots of the demo at three rates every 37 samples.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "core/frame_clock.h"
#include "core/snapshot_maker.h"
#include "host/audio/demo_track.h"

namespace {

struct Digest {
  std::uint64_t value = 14695981039346656037ull;
  void Add(const void* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      value ^= static_cast<const std::uint8_t*>(bytes)[i];
      value *= 1099511628211ull;
    }
  }
  template <typename T>
  void Add(const T& item) {
    Add(&item, sizeof item);
  }
};

}  // namespace

int main() {
  using namespace vortiga;
  for (std::int64_t rate : {kLowestRate, std::int64_t(8000), std::int64_t(11025), std::int64_t(22050),
                            std::int64_t(32000), std::int64_t(44100), std::int64_t(48000),
                            std::int64_t(88200), std::int64_t(96000), std::int64_t(192000), kHighestRate}) {
    const SpectrumAnalyzer analyzer = MakeSpectrumAnalyzer(rate);
    Digest digest;
    digest.Add(analyzer.window.data(), analyzer.window.size() * sizeof(float));
    digest.Add(analyzer.fullScalePower);
    digest.Add(analyzer.floorPower);
    for (const auto& band : analyzer.bands) {
      digest.Add(std::uint64_t(band.first));
      digest.Add(std::uint64_t(band.end));
    }
    std::printf("analyzer at %lld Hz: %016llx\n", static_cast<long long>(rate),
                static_cast<unsigned long long>(digest.value));
  }

  std::vector<float> left(kDemoFrames), right(kDemoFrames);
  SynthesizeDemo(0, left, right);
  Digest demo;
  demo.Add(left.data(), left.size() * sizeof(float));
  demo.Add(right.data(), right.size() * sizeof(float));
  std::printf("demo track samples: %016llx\n", static_cast<unsigned long long>(demo.value));

  for (std::int64_t rate : {std::int64_t(44100), std::int64_t(48000), std::int64_t(96000)}) {
    // Fed a piece at a time as a stream is, so the maker holds one window.
    SnapshotMaker maker = MakeSnapshotMaker(rate);
    const std::span<const float> allLeft(left), allRight(right);
    std::size_t pushed = 0;
    Digest digest;
    HostSnapshot snapshot;
    for (std::int64_t first = 0; first < kDemoFrames; first += 37) {
      const auto needed = std::min(left.size(), std::size_t(first + LookAheadSamples(rate)));
      if (needed > pushed) {
        PushPlanar(maker, allLeft.subspan(pushed, needed - pushed),
                   allRight.subspan(pushed, needed - pushed));
        pushed = needed;
      }
      if (pushed == left.size()) EndOfSound(maker);
      if (!MakeSnapshot(maker, first, SnapshotTimeMs(first, rate), snapshot)) return 1;
      digest.Add(snapshot);
    }
    std::printf("demo snapshots at %lld Hz: %016llx\n", static_cast<long long>(rate),
                static_cast<unsigned long long>(digest.value));
  }
  return 0;
}
