// SPDX-License-Identifier: GPL-2.0-or-later
// audacious: the sound the visualization draws, and which sample of it is
// heard now. Portable arithmetic over the analysis core: no Audacious
// headers, no threads, so it is tested without a player.
//
// Audacious's visualization callbacks hand a plug-in 512 samples about every
// 33 ms, which leaves most of the sound out; a frame's spectrum needs a
// window of several times that, unbroken. So the sound comes from the
// plug-in's companion effect (tap_link.h), which sees every sample on its way
// to the output, last in the chain of effects. Its samples are counted from
// the last restart: a song's start, a seek (a flush) or the effects being
// started anew mid-song (the tap switched on while playing).
//
// Which sample of the file the count starts at is not told to an effect. It
// follows from Audacious's own clock: the player reports the time heard,
//
//     time = start + max(in - delay, 0)      (milliseconds)
//
// where `in` is the sound handed on since the restart, `delay` the output's
// latency as it passes through the tap (EffectPlugin::adjust_delay), and
// `start` where the restart began in the file. Once a sample of ours has
// been heard (passed >= delay) the clamp is idle and start = time - (in -
// delay), exactly, for a song's start and a seek alike; until then nothing
// we hold is heard yet, and the picture waits. Samples arriving before the
// start is known wait with it.
//
// The frame drawn is the one whose first sample is heard now:
//
//     first = start + passed - delay x rate / 1000
//
// never earlier than the last one drawn (the core lets go of what lies
// before), and no later than the held samples can make (the output's latency
// may be shorter than the analysis window's reach ahead); once the song's
// sound is over, no later than the frame of its last sample.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/frame_stream.h"
#include "core/host_snapshot.h"

namespace vortiga {

struct TapFeed {
  std::int64_t rate = 0;      // 0 until the tap has started
  int channels = 0;
  FrameStream stream;
  std::int64_t passed = 0;    // samples handed on since the restart
  std::optional<std::int64_t> start;  // the file's sample the restart began at, once known
  std::vector<float> waiting;         // interleaved samples held back until then
  std::int64_t waitingFrom = 0;       // the count of the first of them
  // The latest latency report: how many samples had passed when the output's
  // delay, in milliseconds, was read.
  std::optional<std::int64_t> reportPassed;
  std::int64_t reportDelayMs = 0;
  std::optional<std::int64_t> lastFirst;  // the first sample of the last frame made
  bool ended = false;
};

// The most sound held while the start is unknown or nothing draws: older
// samples are let go of (a stalled clock or a widget nobody shows must not
// grow the plug-in without bound).
inline constexpr std::int64_t kMostWaitingSeconds = 20;

// The tap started: a new song, or the effects restarted, at `rate` with
// `channels` channels. Throws std::invalid_argument for a rate outside
// kLowestRate ... kHighestRate or no channels.
void TapStarted(TapFeed& feed, int channels, std::int64_t rate);

// A seek: what follows begins somewhere else in the file.
void TapFlushed(TapFeed& feed);

// Interleaved samples on their way to the output.
void TapSamples(TapFeed& feed, std::span<const float> samples);

// The song's sound is over: silence follows it.
void TapFinished(TapFeed& feed);

// The output's delay in milliseconds, as Audacious asks the effects while it
// reads the time heard.
void TapDelay(TapFeed& feed, std::int64_t delayMs);

// The first sample of the frame to draw when Audacious reports `timeMs` as
// heard (read just after the TapDelay it caused); none while nothing of ours
// is heard yet or nothing new is (paused, or the clock stepped back).
std::optional<std::int64_t> HeardFirst(TapFeed& feed, std::int64_t timeMs);

// The snapshot of the frame whose first sample is `first` (from HeardFirst);
// false, leaving `out` alone, when it cannot be made.
bool MakeHeardSnapshot(TapFeed& feed, std::int64_t first, HostSnapshot& out);

}  // namespace vortiga
