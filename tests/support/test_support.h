// SPDX-License-Identifier: GPL-2.0-or-later
// Small fixtures shared by the tests: snapshots built field by field, and a
// pixel operation that records which words a rasterizer touched, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "module/audio_snapshot.h"
#include "raster/surface.h"

struct TestSnapshot {
  AudioSnapshot record{};

  TestSnapshot& Sample(int channel, int k, std::int16_t value) {
    record.waveform[channel][k] = value;
    return *this;
  }
  TestSnapshot& AllSamples(int channel, std::int16_t value) {
    for (int k = 0; k < 256; ++k) record.waveform[channel][k] = value;
    return *this;
  }
  TestSnapshot& Spectrum(int index, std::uint8_t value) {
    record.spectrum[index] = value;
    return *this;
  }
  // Ring group A reads spectrum 3 and 12, group B 260 and 267.
  TestSnapshot& RingsA(std::uint8_t radius, std::uint8_t depth) {
    return Spectrum(3, radius).Spectrum(12, depth);
  }
  TestSnapshot& RingsB(std::uint8_t radius, std::uint8_t depth) {
    return Spectrum(260, radius).Spectrum(267, depth);
  }
  const AudioSnapshot* get() const { return &record; }
};

// A buffer of height x pitch words with guard words on both sides that no
// drawing may touch.
struct TestFrame {
  static constexpr std::size_t kGuard = 64;
  static constexpr std::uint32_t kGuardValue = 0xDEADBEEF;
  std::int32_t width, height, pitch;
  std::vector<std::uint32_t> words;

  TestFrame(std::int32_t w, std::int32_t h, std::int32_t p = -1, std::uint32_t fill = 0)
      : width(w), height(h), pitch(p < 0 ? (w > 0 ? w : 0) : p) {
    const std::size_t inner = h > 0 && pitch > 0 ? std::size_t(h) * std::size_t(pitch) : 0;
    words.assign(inner + 2 * kGuard, kGuardValue);
    std::fill(words.begin() + kGuard, words.end() - kGuard, fill);
  }
  std::uint32_t* pixels() { return words.data() + kGuard; }
  std::uint32_t& at(std::int32_t x, std::int32_t y) {
    return pixels()[std::size_t(y) * std::size_t(pitch) + std::size_t(x)];
  }
  Surface surface() { return Surface{pixels(), width, height, pitch}; }
  bool GuardsIntact() const {
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (words[i] != kGuardValue || words[words.size() - 1 - i] != kGuardValue) return false;
    }
    return true;
  }
};

// Pixel operation that logs (x, y) of every word it is applied to, so the
// exact order and multiplicity of a rasterizer's plots can be checked.
struct RecordingPixel {
  static inline std::vector<std::pair<int, int>>* log = nullptr;
  static inline const std::uint32_t* base = nullptr;
  static inline std::int32_t pitch = 1;
  static void Apply(std::uint32_t& pixel, std::uint32_t) {
    const auto index = &pixel - base;
    log->emplace_back(int(index % pitch), int(index / pitch));
  }
};

// Runs `walk` on a surface of w x h pixels with the recording operation and
// returns its plots, shifted by (-ox, -oy) so a shape can be centred away from the edges.
template <class Walk>
std::vector<std::pair<int, int>> RecordPlots(std::int32_t w, std::int32_t h, int ox, int oy, Walk walk) {
  std::vector<std::uint32_t> buffer(std::size_t(w) * std::size_t(h));
  std::vector<std::pair<int, int>> plots;
  RecordingPixel::log = &plots;
  RecordingPixel::base = buffer.data();
  RecordingPixel::pitch = w;
  walk(Surface{buffer.data(), w, h, w});
  for (auto& [x, y] : plots) {
    x -= ox;
    y -= oy;
  }
  return plots;
}

using Points = std::vector<std::pair<int, int>>;
