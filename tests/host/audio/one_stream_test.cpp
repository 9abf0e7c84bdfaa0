// SPDX-License-Identifier: GPL-2.0-or-later
// One file, two hosts, one frame stream: the render reads the file through
// the sound feed, the GStreamer element is handed it in buffers of random
// sizes with a seek in the middle, and every frame both make is the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/frame_stream.h"
#include "host/audio/snapshot_stream.h"
#include "host/audio/sound_memory.h"
#include "host/audio/sound_source.h"
#include "tests/support/audio_fixtures.h"

using namespace vortiga;

namespace {

double Music(std::int64_t i, int c) {
  const double t = double(i) / 44100.0;
  return 0.6 * std::sin(6.283 * (c ? 97.0 : 61.0) * t) * std::exp(-std::fmod(t, 0.5) * 6) +
         0.25 * std::sin(6.283 * (c ? 1333.0 : 440.0) * t);
}

// The file's samples as a decoder hands them on: interleaved stereo floats.
std::vector<float> Decoded(const std::vector<std::uint8_t>& wav) {
  SoundSource source = OpenSoundMemory(wav, "fixture");
  std::vector<float> left(std::size_t(source.frames)), right(std::size_t(source.frames)), both;
  const std::size_t got = ReadStereo(source, left, right);
  for (std::size_t i = 0; i < got; ++i) {
    both.push_back(left[i]);
    both.push_back(right[i]);
  }
  return both;
}

TEST(OneStream, TheRendersFramesAreTheElementsInBuffersOfAnySizeAcrossASeek) {
  const struct {
    int rate;
    FrameRate fps;
    bool pcm16;
  } cases[] = {{44100, {30, 1}, true}, {48000, {30000, 1001}, false}, {22050, {24, 1}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz at " << c.fps.num << "/" << c.fps.den);
    const std::int64_t length = 5 * c.rate;
    const std::vector<std::uint8_t> wav = MakeWav(2, c.rate, length, Music, !c.pcm16);
    const std::vector<float> samples = Decoded(wav);
    ASSERT_EQ(std::int64_t(samples.size()), 2 * length);

    // The element: buffers of random sizes, a seek from 1.3 s to 3.1 s.
    const std::int64_t seekFrom = 13 * c.rate / 10, seekTo = 31 * c.rate / 10;
    FrameStream element = MakeFrameStream(c.rate, c.fps);
    std::mt19937 random(std::uint32_t(c.rate));
    std::uniform_int_distribution<std::int64_t> size(1, 6000);
    std::vector<std::pair<std::int64_t, HostSnapshot>> frames;
    auto push = [&](std::int64_t from, std::int64_t to) {
      for (std::int64_t at = from; at < to;) {
        const std::int64_t piece = std::min(size(random), to - at);
        if (BreaksOff(element, at)) {
          EndStream(element);
          while (NextFrameReady(element)) {
            frames.emplace_back(element.next, HostSnapshot{});
            MakeNextSnapshot(element, frames.back().second);
          }
          RestartStream(element, at);
        }
        PushInterleaved(element, std::span(samples).subspan(std::size_t(2 * at), std::size_t(2 * piece)), 2);
        at += piece;
        while (NextFrameReady(element)) {
          frames.emplace_back(element.next, HostSnapshot{});
          MakeNextSnapshot(element, frames.back().second);
        }
      }
    };
    push(0, seekFrom);
    push(seekTo, length);
    EndStream(element);
    while (NextFrameReady(element)) {
      frames.emplace_back(element.next, HostSnapshot{});
      MakeNextSnapshot(element, frames.back().second);
    }

    // The render, frame by frame in increasing order, over the whole file.
    SnapshotStream render = MakeSnapshotStream(OpenSoundMemory(wav, "fixture"), c.fps, 0);
    const std::int64_t history = HistorySamples(c.rate), ahead = LookAheadSamples(c.rate);
    std::size_t compared = 0;
    for (const auto& [n, snapshot] : frames) {
      const std::int64_t first = FirstSampleOf(element, n);
      // Frames whose window reaches across the seek see silence where the
      // other place's sound was; the rest are the render's own.
      const bool across = first + ahead > seekFrom && first - history < seekTo;
      HostSnapshot expected;
      BuildSnapshot(render, n, expected);
      if (across) continue;
      ASSERT_EQ(std::memcmp(&snapshot, &expected, sizeof expected), 0) << "frame " << n;
      ++compared;
    }
    EXPECT_EQ(frames.front().first, 0);
    EXPECT_EQ(frames.back().first, FramesCovering(length, c.rate, c.fps) - 1);
    EXPECT_GT(compared, frames.size() * 9 / 10);
  }
}

}  // namespace
