// host/audio: the snapshots of a whole render, one per video frame, built while
// the sound is streamed from its source.
//
// Frame n starts at sample first + n x rate / fps. Its waveform is the 256
// samples from there; its spectrum is taken over a window centred on those
// 256 samples, so the rings pulse with the beat rather than ahead of it.
// Samples before the audio's start or past its end read as silence. Frames
// must be asked for in increasing order; only one window is held in memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/audio/fft_analyzer.h"
#include "host/audio/host_snapshot.h"
#include "host/audio/sound_source.h"

struct SnapshotStream {
  SoundSource source;
  std::int64_t fps = 60;
  std::int64_t firstSample = 0;  // the sample at the video's time 0
  SpectrumAnalyzer analyzer;
  // Samples [held, held + left.size()) of the source, silence outside it.
  std::int64_t held = 0;
  std::vector<float> left, right;
};

SnapshotStream MakeSnapshotStream(SoundSource source, std::int64_t fps, std::int64_t firstSample);

// Fills `out` for video frame n; n never decreases from one call to the next.
// Throws AudioError when the source turns out damaged.
void BuildSnapshot(SnapshotStream& stream, std::int64_t n, HostSnapshot& out);

// The snapshot of one window, for callers that hold the samples themselves:
// left and right hold analyzer.size samples, the waveform's 256 centred in them.
void FillSnapshot(SpectrumAnalyzer& analyzer, std::span<const float> left, std::span<const float> right,
                  std::uint32_t timeMs, HostSnapshot& out);

// Float samples to 16 bits: full scale 1.0 is 32768, clamped to the int16
// range, never wrapped; NaN is silence.
std::int16_t ToSample16(float value);
