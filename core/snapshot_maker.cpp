// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/snapshot_maker.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vortiga {

namespace {

// The waveform's 256 samples sit in the middle of the spectrum's window.
std::int64_t WaveformOffset(const SpectrumAnalyzer& analyzer) {
  return std::int64_t(analyzer.size / 2 - kWaveformSamples / 2);
}

// Copies samples [from, from + out.size()) of one channel; what is not held
// is silence: before the sound, and past its end once it ended.
void CopyWindow(const SnapshotMaker& maker, const std::vector<float>& channel, std::int64_t from,
                std::span<float> out) {
  const auto size = std::int64_t(out.size());
  const auto heldFirst = std::ptrdiff_t(std::clamp<std::int64_t>(maker.start - from, 0, size));
  const auto heldLast = std::ptrdiff_t(std::clamp<std::int64_t>(HeldEnd(maker) - from, 0, size));
  std::fill(out.begin(), out.begin() + heldFirst, 0.0f);
  if (heldLast > heldFirst) {
    const auto source = channel.begin() + (std::ptrdiff_t(from - maker.start) + heldFirst);
    std::copy(source, source + (heldLast - heldFirst), out.begin() + heldFirst);
  }
  std::fill(out.begin() + std::max(heldFirst, heldLast), out.end(), 0.0f);
}

template <typename Sample, typename ToFloat>
void PushFrames(SnapshotMaker& maker, std::span<const Sample> samples, int channels, ToFloat toFloat) {
  if (channels < 1) return;
  const auto width = std::size_t(channels);
  const std::size_t frames = samples.size() / width;
  const std::size_t second = channels > 1 ? 1 : 0;
  maker.left.reserve(maker.left.size() + frames);
  maker.right.reserve(maker.right.size() + frames);
  for (std::size_t i = 0; i < frames; ++i) {
    maker.left.push_back(toFloat(samples[i * width]));
    maker.right.push_back(toFloat(samples[i * width + second]));
  }
}

}  // namespace

SnapshotMaker MakeSnapshotMaker(std::int64_t rate) {
  if (rate < kLowestRate || rate > kHighestRate) {
    throw std::invalid_argument("a sample rate of " + std::to_string(rate) + " Hz is outside " +
                                std::to_string(kLowestRate) + " to " + std::to_string(kHighestRate) + " Hz");
  }
  SnapshotMaker maker;
  maker.rate = rate;
  maker.analyzer = MakeSpectrumAnalyzer(rate);
  maker.windowLeft.assign(maker.analyzer.size, 0.0f);
  maker.windowRight.assign(maker.analyzer.size, 0.0f);
  return maker;
}

std::int64_t HistorySamples(std::int64_t rate) {
  return std::int64_t(SpectrumWindowSize(rate) / 2 - kWaveformSamples / 2);
}

std::int64_t LookAheadSamples(std::int64_t rate) {
  return std::int64_t(SpectrumWindowSize(rate)) - HistorySamples(rate);
}

void RestartAt(SnapshotMaker& maker, std::int64_t next) {
  maker.silentBefore = next;
  maker.start = next;
  maker.kept = next;
  maker.left.clear();
  maker.right.clear();
  maker.ended = false;
}

void PushInterleaved(SnapshotMaker& maker, std::span<const float> samples, int channels) {
  // A damaged float file may hold NaN: silence, here as in the waveform, so
  // one bad sample does not blank a whole window of spectrum.
  PushFrames(maker, samples, channels, [](float v) { return std::isnan(v) ? 0.0f : v; });
}

void PushInterleaved(SnapshotMaker& maker, std::span<const std::int16_t> samples, int channels) {
  PushFrames(maker, samples, channels, [](std::int16_t v) { return float(v) / 32768.0f; });
}

void PushPlanar(SnapshotMaker& maker, std::span<const float> left, std::span<const float> right) {
  const std::size_t frames = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < frames; ++i) {
    maker.left.push_back(std::isnan(left[i]) ? 0.0f : left[i]);
    maker.right.push_back(std::isnan(right[i]) ? 0.0f : right[i]);
  }
}

void LetGoBefore(SnapshotMaker& maker, std::int64_t from) {
  maker.kept = std::clamp(from, maker.kept, HeldEnd(maker));
  // Moving the held samples down on every frame would make a maker handed a
  // whole file at once quadratic; they move once half of what is held is gone.
  const std::int64_t drop = maker.kept - maker.start;
  if (drop < 4096 || drop < std::int64_t(maker.left.size()) / 2) return;
  maker.left.erase(maker.left.begin(), maker.left.begin() + std::ptrdiff_t(drop));
  maker.right.erase(maker.right.begin(), maker.right.begin() + std::ptrdiff_t(drop));
  maker.start = maker.kept;
}

void EndOfSound(SnapshotMaker& maker) { maker.ended = true; }

std::int64_t HeldEnd(const SnapshotMaker& maker) { return maker.start + std::int64_t(maker.left.size()); }

bool CanMake(const SnapshotMaker& maker, std::int64_t first) {
  const std::int64_t from = first - WaveformOffset(maker.analyzer);
  const std::int64_t end = from + std::int64_t(maker.analyzer.size);
  const std::int64_t needed = std::max(from, maker.silentBefore);
  if (end <= needed) return true;         // all of it silence before the sound
  if (needed < maker.kept) return false;  // let go of for a later frame
  return maker.ended || HeldEnd(maker) >= end;
}

bool MakeSnapshot(SnapshotMaker& maker, std::int64_t first, std::uint32_t timeMs, HostSnapshot& out) {
  if (!CanMake(maker, first)) return false;
  const std::int64_t from = first - WaveformOffset(maker.analyzer);
  CopyWindow(maker, maker.left, from, maker.windowLeft);
  CopyWindow(maker, maker.right, from, maker.windowRight);
  LetGoBefore(maker, from);

  for (std::size_t b = 0; b < 4; ++b) out.timeMs[b] = std::uint8_t(timeMs >> (8 * b));
  const auto offset = std::size_t(WaveformOffset(maker.analyzer));
  for (std::size_t k = 0; k < kWaveformSamples; ++k) {
    out.waveform[0][k] = ToSample16(maker.windowLeft[offset + k]);
    out.waveform[1][k] = ToSample16(maker.windowRight[offset + k]);
  }
  AnalyzeSpectrum(maker.analyzer, maker.windowLeft, out.spectrum[0]);
  AnalyzeSpectrum(maker.analyzer, maker.windowRight, out.spectrum[1]);
  return true;
}

std::int16_t ToSample16(float value) {
  if (std::isnan(value)) return 0;
  const float scaled = std::clamp(value * 32768.0f, -32768.0f, 32767.0f);
  return std::int16_t(std::lround(scaled));
}

}  // namespace vortiga
