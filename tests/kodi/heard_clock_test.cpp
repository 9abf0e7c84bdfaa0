// SPDX-License-Identifier: GPL-2.0-or-later
// The add-on's clock on its own, with made-up arrivals and times: Kodi hands
// each buffer over as its first sample is heard, and the frame drawn is the
// one for the sample heard, no later than the held samples allow, never
// stepping back.
#include "kodi/heard_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>

#include "core/frame_stream.h"
#include "core/snapshot_maker.h"

using namespace vortiga;

namespace {

constexpr std::int64_t kRate = 44100;
constexpr std::int64_t kMs = 1'000'000;  // nanoseconds
constexpr std::int64_t kBuffer = 4410;   // Kodi's 100 ms buffers through pulseaudio

// One step of a scenario: a buffer arrives (first >= 0), or a frame is asked
// for at `ms` with the samples held ending at `held`, expecting `frame`.
struct Step {
  std::int64_t ms;
  std::int64_t arrives;  // -1: a frame is asked for
  std::int64_t held;
  std::optional<std::int64_t> frame;
};

// The newest frame a stream holding `held` samples can make, as the core says.
std::int64_t Newest(std::int64_t held) {
  FrameStream stream = MakeFrameStream(kRate, FrameRate{60, 1});
  RestartStream(stream, held - 1);
  const float last[2] = {0.0f, 0.0f};
  PushInterleaved(stream, std::span<const float>(last), 2);
  return NewestFrameFirst(stream);
}

void Play(const char* what, const std::vector<Step>& steps) {
  HeardClock clock = MakeHeardClock(kRate);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.arrives >= 0) {
      BufferArrived(clock, s.arrives, s.ms * kMs);
    } else {
      EXPECT_EQ(FrameFirstAt(clock, s.ms * kMs, Newest(s.held)), s.frame) << what << ", step " << i;
    }
  }
}

// A frame's window reaches 1152 samples past its first at 44.1 kHz, and
// 10 ms (441 samples) more are left for a buffer handed over late.
constexpr std::int64_t kBehind = 1152 + 441;

TEST(KodiHeardClock, FramesShowSoundAlreadyHeard) {
  ASSERT_EQ(MakeHeardClock(kRate).behind, kBehind);
  Play("nothing before the first buffer", {{0, -1, 0, std::nullopt}, {5, -1, 0, std::nullopt}});
  Play("the first buffer's first sample is heard as it comes, and the time since counts",
       {{1000, 0, 0, {}},
        {1000, -1, kBuffer, 0},
        {1050, -1, kBuffer, 2205 - kBehind},
        {1090, -1, kBuffer, 3969 - kBehind}});
  Play("frames run on through a whole buffer, each one's window ending before the sound heard",
       {{0, 0, 0, {}}, {100, -1, kBuffer, 4410 - kBehind}, {100, kBuffer, 0, {}},
        {110, -1, 2 * kBuffer, 4851 - kBehind}});
  Play("no further than the samples held allow",
       {{0, 0, 0, {}}, {80, -1, 2000, 2000 - 1152}, {90, -1, 2000, 2000 - 1152}});
  Play("no sample held a frame could start on is frame 0, which waits",
       {{0, 0, 0, {}}, {0, -1, 500, 0}, {60, -1, 500, 0}});
  Play("a stall (paused, or the end) stands at the newest frame the held samples make",
       {{0, 0, 0, {}}, {50, -1, kBuffer, 2205 - kBehind}, {400, -1, kBuffer, kBuffer - 1152},
        {2000, -1, kBuffer, kBuffer - 1152}});
}

TEST(KodiHeardClock, ArrivalsLateOrEarlyAreSmoothedAndNeverStepBack) {
  // The second buffer (100 ms in) comes 8 ms late. Asked at 111 ms, the
  // reading is 3 ms past it, 4410 + 132, while the estimate has run on to
  // 4410 + 485: an eighth of the difference is taken.
  const std::int64_t predicted = 4410 + 485, reading = 4410 + 132;
  Play("late", {{0, 0, 0, {}},
                {100, -1, 2 * kBuffer, 4410 - kBehind},
                {108, kBuffer, 0, {}},
                {111, -1, 2 * kBuffer, predicted + (reading - predicted) / 8 - kBehind}});
  // Early: the next buffer ahead of the estimate pulls it on by an eighth.
  Play("early", {{0, 0, 0, {}},
                 {90, -1, 2 * kBuffer, 3969 - kBehind},
                 {95, kBuffer, 0, {}},
                 {95, -1, 2 * kBuffer, 4189 + (4410 - 4189) / 8 - kBehind}});
  // A buffer that starts far from the estimate (a seek, a new stream) is taken as it is.
  Play("a jump ahead is taken at once",
       {{0, 0, 0, {}}, {10, -1, kBuffer, 0}, {20, 441000, 0, {}}, {20, -1, 441000 + kBuffer, 441000 - kBehind}});
  Play("a jump back shows the same sound until the new stream passes it",
       {{0, 400000, 0, {}}, {10, -1, 400000 + kBuffer, 400441 - kBehind}, {20, 0, 0, {}},
        {20, -1, 400000 + kBuffer, 400441 - kBehind}, {30, -1, kBuffer, 400441 - kBehind}});
}

}  // namespace
