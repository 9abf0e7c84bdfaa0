// SPDX-License-Identifier: GPL-2.0-or-later
// core: sound in, the module's records out. This is the one place where
// samples become the 1540-byte snapshot of a video frame (host_snapshot.h),
// for every host alike: the offline render, the live window, the GStreamer
// element and the page in the browser. It is standard C++ and KissFFT and
// nothing else (no files, no threads, no platform headers), so the same
// samples give the same bytes natively, in the Windows tool and in
// WebAssembly.
//
// Samples arrive in order, in pieces of any size: a file read a window at a
// time, or a live stream as it is heard. They are counted from the stream's
// first sample, index 0. The snapshot of a frame whose first sample is s holds
// samples [s, s + 256) as its waveform, and its spectrum is taken over the
// analyzer's window centred on them:
//
//     [s - HistorySamples(rate), s + LookAheadSamples(rate))
//
// so a frame can be made only once LookAheadSamples(rate) samples from s on
// have arrived (1152 at 44.1 and 48 kHz, 24 ms at 48 kHz): a live host draws
// that far behind the newest sample it holds. Samples before index 0 (or
// before the index RestartAt names) are silence, and so is everything past
// the end once EndOfSound says the sound is over. Frames are made in increasing order of s; each one lets go
// of the samples before its window, so a maker holds about one window however long the sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/fft_analyzer.h"
#include "core/host_snapshot.h"

namespace vortiga {

// The sample rates the core takes; every host checks against these.
inline constexpr std::int64_t kLowestRate = 1000;
inline constexpr std::int64_t kHighestRate = 768000;

struct SnapshotMaker {
  std::int64_t rate = 0;
  SpectrumAnalyzer analyzer;
  // Samples before `silentBefore` are silence; samples [start, start + left.size())
  // are held, left and right the two channels, of which those before
  // `kept` are let go of (and freed in batches, so a frame costs no more
  // however much is held); between silentBefore and kept, nothing is there.
  std::int64_t silentBefore = 0;
  std::int64_t start = 0;
  std::int64_t kept = 0;
  std::vector<float> left, right;
  bool ended = false;  // nothing follows the held samples: past them is silence
  std::vector<float> windowLeft, windowRight;
};

// Throws std::invalid_argument for a rate outside kLowestRate ... kHighestRate.
SnapshotMaker MakeSnapshotMaker(std::int64_t rate);

// Samples a frame needs before its first sample, and from its first sample on.
std::int64_t HistorySamples(std::int64_t rate);
std::int64_t LookAheadSamples(std::int64_t rate);

// Forgets everything held: the next sample pushed has index `next`, and the
// samples before it are silence. A seek, or a render that starts part-way
// into a file (at its first frame's window, so the history is real sound),
// begins here.
void RestartAt(SnapshotMaker& maker, std::int64_t next);

// Interleaved frames of `channels` channels: one channel feeds both sides,
// more than two give their first two. 16-bit samples count 32768 as full
// scale, as floats count 1.0. A trailing partial frame is ignored.
void PushInterleaved(SnapshotMaker& maker, std::span<const float> samples, int channels);
void PushInterleaved(SnapshotMaker& maker, std::span<const std::int16_t> samples, int channels);
// Two channels already apart; left and right have the same size.
void PushPlanar(SnapshotMaker& maker, std::span<const float> left, std::span<const float> right);

// The sound is over: samples past the last one pushed are silence.
void EndOfSound(SnapshotMaker& maker);

// One past the index of the newest sample held.
std::int64_t HeldEnd(const SnapshotMaker& maker);

// Whether the frame starting at `first` can be made now.
bool CanMake(const SnapshotMaker& maker, std::int64_t first);

// Lets go of the samples before index `from` (no frame to come needs them).
void LetGoBefore(SnapshotMaker& maker, std::int64_t from);

// Fills `out` for the frame whose waveform starts at sample `first`, with
// `timeMs` in bytes 0 to 3, and lets go of the samples before its window.
// Returns false, leaving `out` alone, when samples it needs have not arrived
// yet (and the sound has not ended) or were let go of by a later frame.
bool MakeSnapshot(SnapshotMaker& maker, std::int64_t first, std::uint32_t timeMs, HostSnapshot& out);

// Float samples to 16 bits: full scale 1.0 is 32768, clamped to the int16
// range, never wrapped; NaN is silence.
std::int16_t ToSample16(float value);

}  // namespace vortiga
