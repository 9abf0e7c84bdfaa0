#include "host/audio/snapshot_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/audio/frame_clock.h"

namespace {

// The window is the spectrum's; the waveform sits in its middle.
std::int64_t WaveformOffset(const SpectrumAnalyzer& analyzer) {
  return std::int64_t(analyzer.size / 2 - kWaveformSamples / 2);
}

void Silence(SnapshotStream& stream, std::size_t from, std::size_t to) {
  for (std::vector<float>* channel : {&stream.left, &stream.right}) {
    std::fill(channel->begin() + std::ptrdiff_t(from), channel->begin() + std::ptrdiff_t(to), 0.0f);
  }
}

// Makes `held` start at `begin`, keeping what overlaps and decoding the rest:
// silence before the audio's start, then decoded samples, then silence past its end.
void SlideWindow(SnapshotStream& stream, std::int64_t begin) {
  const auto size = std::int64_t(stream.left.size());
  const std::int64_t keep = std::clamp<std::int64_t>(stream.held + size - begin, 0, size);
  for (std::vector<float>* channel : {&stream.left, &stream.right}) {
    std::copy(channel->end() - keep, channel->end(), channel->begin());
  }
  stream.held = begin;

  const auto index = [&](std::int64_t sample) { return std::size_t(sample - begin); };
  std::int64_t at = begin + keep;
  const std::int64_t end = begin + size;
  if (at < 0) {
    const std::int64_t audioStart = std::min<std::int64_t>(0, end);
    Silence(stream, index(at), index(audioStart));
    at = audioStart;
  }
  if (at == end) return;
  SkipTo(stream.source, at);
  std::size_t got = 0;
  if (stream.source.position == at) {  // else the audio ended before `at`
    const std::size_t want = index(end) - index(at);
    got = ReadStereo(stream.source, std::span(stream.left).subspan(index(at), want),
                     std::span(stream.right).subspan(index(at), want));
  }
  Silence(stream, index(at) + got, index(end));
}

}  // namespace

std::int16_t ToSample16(float value) {
  if (std::isnan(value)) return 0;
  const float scaled = std::clamp(value * 32768.0f, -32768.0f, 32767.0f);
  return std::int16_t(std::lround(scaled));
}

SnapshotStream MakeSnapshotStream(SoundSource source, std::int64_t fps, std::int64_t firstSample) {
  SnapshotStream stream{std::move(source), fps, firstSample, {}, 0, {}, {}};
  stream.analyzer = MakeSpectrumAnalyzer(stream.source.rate);
  stream.left.assign(stream.analyzer.size, 0.0f);
  stream.right.assign(stream.analyzer.size, 0.0f);
  // Nothing held yet: the first slide decodes the whole window.
  stream.held = std::numeric_limits<std::int64_t>::min() / 2;
  return stream;
}

void FillSnapshot(SpectrumAnalyzer& analyzer, std::span<const float> left, std::span<const float> right,
                  std::uint32_t timeMs, HostSnapshot& out) {
  for (std::size_t b = 0; b < 4; ++b) out.timeMs[b] = std::uint8_t(timeMs >> (8 * b));
  const auto offset = std::size_t(WaveformOffset(analyzer));
  for (std::size_t k = 0; k < kWaveformSamples; ++k) {
    out.waveform[0][k] = ToSample16(left[offset + k]);
    out.waveform[1][k] = ToSample16(right[offset + k]);
  }
  AnalyzeSpectrum(analyzer, left, out.spectrum[0]);
  AnalyzeSpectrum(analyzer, right, out.spectrum[1]);
}

void BuildSnapshot(SnapshotStream& stream, std::int64_t n, HostSnapshot& out) {
  const std::int64_t first = stream.firstSample + FrameFirstSample(n, stream.source.rate, stream.fps);
  SlideWindow(stream, first - WaveformOffset(stream.analyzer));
  const auto timeMs = std::uint32_t(first * 1000 / stream.source.rate);
  FillSnapshot(stream.analyzer, stream.left, stream.right, timeMs, out);
}
