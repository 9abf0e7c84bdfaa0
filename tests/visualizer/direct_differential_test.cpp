// SPDX-License-Identifier: GPL-2.0-or-later
// The module's DrawFrame against the direct transcription of the frame's
// algorithms (bench/direct_frame.h), word for word, on chosen and random
// frames: odd sizes, pitches wider, narrower and negative, empty and negative
// sizes, rings on and off, both groups at equal radii, extreme samples. The
// whole allocation is compared, so a write outside the surface shows too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/direct_frame.h"
#include "visualizer/draw_frame.h"

namespace {

struct FrameArgs {
  std::int32_t width, height, pitch;
};

// Words for every pixel y * pitch + x of the surface, whatever the sign of
// pitch and however rows overlap, between guard words on both sides.
struct Allocation {
  static constexpr std::int64_t kGuard = 40;
  std::vector<std::uint32_t> words;
  std::int64_t origin = kGuard;  // where pixel (0, 0) lies

  Allocation(const FrameArgs& f, std::mt19937& rng, bool randomWords) {
    std::int64_t lowest = 0, highest = -1;
    if (f.width > 0 && f.height > 0) {
      const std::int64_t lastRow = std::int64_t(f.height - 1) * f.pitch;
      lowest = std::min<std::int64_t>(0, lastRow);
      highest = std::max<std::int64_t>(0, lastRow) + f.width - 1;
    }
    origin = kGuard - lowest;
    words.resize(std::size_t(highest - lowest + 1 + 2 * kGuard));
    for (std::uint32_t& w : words) w = randomWords ? std::uint32_t(rng()) : 0u;
  }
  std::uint32_t* pixels() { return words.data() + origin; }
};

AudioSnapshot RandomSnapshot(std::mt19937& rng) {
  AudioSnapshot snapshot{};
  const int style = int(rng() % 4);
  const std::int16_t extremes[] = {-32768, -32767, -1, 0, 1, 32766, 32767};
  for (int channel = 0; channel < 2; ++channel) {
    for (int k = 0; k < 256; ++k) {
      std::int16_t& s = snapshot.waveform[channel][k];
      if (style == 0) {
        s = std::int16_t(rng());
      } else if (style == 1) {
        s = extremes[rng() % 7];
      } else {
        s = std::int16_t((k * (37 + 11 * channel + style) % 256) * 250 - 32000);
      }
    }
  }
  for (std::uint8_t& b : snapshot.spectrum) b = std::uint8_t(rng());
  for (int index : {3, 260}) {
    const std::uint32_t roll = rng() % 8;
    if (roll < 2) snapshot.spectrum[index] = 255;
    if (roll == 2) snapshot.spectrum[index] = 0;
  }
  if (rng() % 4 == 0) {  // both groups at the same radii
    snapshot.spectrum[260] = snapshot.spectrum[3];
    snapshot.spectrum[267] = snapshot.spectrum[12];
  }
  return snapshot;
}

// Draws the frame both ways from the same start and compares every word.
void ExpectSameFrame(const FrameArgs& f, const AudioSnapshot& snapshot, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const bool randomWords = rng() % 2 == 0;
  Allocation tuned(f, rng, randomWords);
  Allocation direct = tuned;
  ASSERT_EQ(DrawFrame(tuned.pixels(), f.width, f.height, f.pitch, &snapshot), 1);
  direct::DrawFrame(direct::MemorySink{direct.pixels()}, f.width, f.height, f.pitch, &snapshot);
  if (tuned.words == direct.words) return;
  std::size_t first = 0;
  while (tuned.words[first] == direct.words[first]) ++first;
  const std::int64_t index = std::int64_t(first) - tuned.origin;
  ADD_FAILURE() << f.width << " x " << f.height << " pitch " << f.pitch << ", spectrum "
                << int(snapshot.spectrum[3]) << " " << int(snapshot.spectrum[12]) << " "
                << int(snapshot.spectrum[260]) << " " << int(snapshot.spectrum[267]) << ", seed " << seed
                << ": word " << index << " is 0x" << std::hex << tuned.words[first] << ", directly 0x"
                << direct.words[first];
}

TEST(TunedFrameMatchesDirectTranscription, ChosenFrames) {
  const FrameArgs frames[] = {
      {640, 480, 648},  {641, 481, 641}, {1280, 720, 1288}, {1921, 1081, 1930}, {40, 30, 40},
      {6, 6, 6},        {7, 5, 9},       {2, 1, 2},         {3, 2, 3},          {1, 9, 1},
      {9, 1, 9},        {4, 4, 4},       {22, 300, 22},     {300, 7, 300},      {97, 61, 100},
      {0, 5, 0},        {5, 0, 5},       {-3, 5, 4},        {8, -2, 8},         {-4, -4, 0},
      {33, 17, 20},     {33, 17, 0},     {33, 17, -33},     {33, 17, -40},      {64, 48, -1},
      {640, 480, -648}, {641, 3, 1},     {19, 19, 18},      {257, 513, 257},    {1, 1, 1},
  };
  std::mt19937 rng(6);
  for (const FrameArgs& f : frames) {
    for (int variant = 0; variant < 4; ++variant) {
      AudioSnapshot snapshot = RandomSnapshot(rng);
      const std::uint8_t full = variant == 1 || variant == 3 ? 255 : 0;
      if (variant < 2) {
        for (int index : {3, 12, 260, 267}) snapshot.spectrum[index] = full;
      }
      ExpectSameFrame(f, snapshot, std::uint32_t(rng()));
    }
  }
}

TEST(TunedFrameMatchesDirectTranscription, RandomFrames) {
  std::mt19937 rng(20261222);
  auto size = [&](std::int32_t largest) {
    const std::uint32_t roll = rng() % 16;
    if (roll == 0) return std::int32_t(rng() % 6) - 5;  // -5 ... 0
    if (roll < 4) return std::int32_t(1 + rng() % 8);
    return std::int32_t(1 + rng() % std::uint32_t(largest));
  };
  for (int frame = 0; frame < 3000; ++frame) {
    const std::int32_t width = size(frame % 50 == 0 ? 1300 : 330);
    const std::int32_t height = size(frame % 50 == 0 ? 900 : 250);
    std::int32_t pitch = std::max(width, 0);
    switch (rng() % 8) {
      case 0:
      case 1:
      case 2:
        pitch += std::int32_t(rng() % 9);
        break;
      case 3:  // rows that overlap
        pitch = width > 0 ? std::int32_t(rng() % std::uint32_t(width)) : 0;
        break;
      case 4:  // rows running backwards in memory, apart or overlapping
        pitch = -pitch - std::int32_t(rng() % 5) + (rng() % 3 == 0 ? width / 2 : 0);
        break;
      default:
        break;
    }
    ExpectSameFrame({width, height, pitch}, RandomSnapshot(rng), std::uint32_t(rng()));
    if (HasFailure()) return;  // one frame's report is enough
  }
}

}  // namespace
