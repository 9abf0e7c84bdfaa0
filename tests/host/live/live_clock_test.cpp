// SPDX-License-Identifier: GPL-2.0-or-later
// The live window's clock and pacing on their own: which sample a frame
// shows given what the sound server reports, the smoothing of its reports,
// and when frames are due and late, with made-up times.
#include "host/live/live_clock.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "core/frame_stream.h"
#include "core/snapshot_maker.h"

using namespace vortiga;

namespace {

constexpr std::int64_t kRate = 48000;
constexpr std::int64_t kMs = 1'000'000;  // nanoseconds

TEST(LiveClock, HeardSampleFollowsTheServersLatencyBothWays) {
  struct Case {
    const char* what;
    std::int64_t count, latencyUs, heard;
  };
  const Case playback[] = {
      {"nothing on its way", 48000, 0, 48000},
      {"100 ms still to be heard", 48000, 100'000, 43200},
      {"less than a sample on its way is none", 48000, 10, 48000},
      {"an hour in at 768 kHz stays exact", 3600LL * 768000, 250'000, 3600LL * 768000 - 192000},
  };
  for (const Case& c : playback) {
    const std::int64_t rate = c.count > 1'000'000'000 ? 768000 : kRate;
    EXPECT_EQ(HeardInPlayback(c.count, c.latencyUs, rate), c.heard) << c.what;
  }
  // Capture: the next frame to take was heard `latency` ago; a monitor's
  // negative latency means we hold sound not yet played.
  EXPECT_EQ(HeardInCapture(48000, 20'000, kRate), 48960);
  EXPECT_EQ(HeardInCapture(48000, -50'000, kRate), 45600);
}

TEST(LiveClock, ShownSampleAddsTheLeadWhileMovingAndTakesTheOffset) {
  // 16 ms until the frame is up: 768 samples further on.
  EXPECT_EQ(ShownFirstSample(10000, 16'000, 0, true, kRate), 10768);
  // Paused or not started: the lead adds nothing, the picture shows where the sound stands.
  EXPECT_EQ(ShownFirstSample(10000, 16'000, 0, false, kRate), 10000);
  // --offset 100 holds the picture back 100 ms; -100 brings it forward.
  EXPECT_EQ(ShownFirstSample(10000, 0, 100, true, kRate), 5200);
  EXPECT_EQ(ShownFirstSample(10000, 0, -100, false, kRate), 14800);
  EXPECT_EQ(ShownFirstSample(10000, -5, 0, true, kRate), 10000);  // a slot already gone is now
}

TEST(LiveClock, PlaybackFarBehindSlowsDownInsteadOfStanding) {
  // 48 kHz, one reading each 10 ms (480 samples), the estimate at 10000.
  struct Case {
    const char* what;
    std::int64_t heard;
    bool moving;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"a reading 100 ms behind: on at half pace", 10480 - 4800, true, 10240},
      {"a reading just over 40 ms behind: on at half pace too", 10480 - 1930, true, 10240},
      {"a reading near: pulled an eighth of the way, as SmoothHeard", 10480 - 800, true, 10380},
      {"a reading far ahead: taken, as SmoothHeard", 10480 + 4800, true, 15280},
      {"still: the reading is the clock", 10480 - 4800, false, 5680},
  };
  for (const Case& c : cases) {
    HeardSmoother smoother{10000, 0};
    EXPECT_EQ(SmoothHeardPlaying(smoother, c.heard, 10 * kMs, c.moving, kRate), c.expected) << c.what;
    EXPECT_EQ(*smoother.estimate, c.expected) << c.what;
  }
  // Far behind for a while: the estimate keeps moving on at half pace until
  // it meets the reading, and from there follows it.
  HeardSmoother smoother{10000, 0};
  std::int64_t last = 10000;
  for (int step = 1; step <= 40; ++step) {
    const std::int64_t reading = 10000 - 4800 + step * 480;  // the sound 100 ms back, moving on
    const std::int64_t shown = SmoothHeardPlaying(smoother, reading, step * 10 * kMs, true, kRate);
    EXPECT_GT(shown, last) << "step " << step;
    EXPECT_GE(shown, reading) << "step " << step;
    last = shown;
  }
  EXPECT_LT(last - (10000 - 4800 + 40 * 480), 40 * kRate / 1000) << "caught up with the reading";
}

TEST(LiveClock, EachFileInTheStreamIsHeardFromItsOwnPlace) {
  struct Case {
    const char* what;
    std::int64_t anchorSample, anchorHeard, heard, fileRate, streamRate, sample;
  };
  const Case cases[] = {
      {"a file from its start, the stream's first", 0, 0, 4800, kRate, kRate, 4800},
      {"a seek: the file from 1 s on", 48000, 0, 4800, kRate, kRate, 52800},
      {"the next file, after 10 s of the last one", 0, 480000, 480100, kRate, kRate, 100},
      {"the next file before its first sample is heard", 0, 480000, 479900, kRate, kRate, -100},
      {"the old sound still playing out after a restart", 90000, -2400, -1200, kRate, kRate, 91200},
      {"the old sound at 44.1 kHz after a restart at 48 kHz", 90000, -4800, 0, 44100, kRate, 94410},
      {"at 22.05 kHz, 10 ms before its anchor", 1000, 0, -480, 22050, kRate, 779},
      {"at 8 kHz after a restart at 768 kHz, an hour on", 0, 0, 3600LL * 768000 + 96, 8000, 768000,
       3600LL * 8000 + 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SampleAtHeard(c.anchorSample, c.anchorHeard, c.heard, c.fileRate, c.streamRate), c.sample) << c.what;
  }
}

TEST(LiveClock, CaptureFramesWaitForTheLookAhead) {
  // What listen holds bounds the newest frame it can show: no later than the
  // look-ahead before the end of what arrived.
  FrameStream stream = MakeFrameStream(kRate, FrameRate{});
  const std::vector<float> arrived(2 * 100000, 0.25f);
  PushInterleaved(stream, std::span<const float>(arrived), 2);
  const std::int64_t newest = NewestFrameFirst(stream);
  EXPECT_EQ(newest, 100000 - LookAheadSamples(kRate));
  HostSnapshot snapshot{};
  EXPECT_FALSE(MakeSnapshotAt(stream, newest + 1, snapshot)) << "its sound has not arrived";
  EXPECT_TRUE(MakeSnapshotAt(stream, newest, snapshot));
}

TEST(LiveClock, FramesNeverGoBack) {
  MonotonicFirst clock;
  EXPECT_EQ(NotBefore(clock, 500), 500);
  EXPECT_EQ(NotBefore(clock, 480), 500);  // an estimate that stepped back shows the same sound
  EXPECT_EQ(NotBefore(clock, 1300), 1300);
}

TEST(LiveClock, SmoothingStepsEvenlyThroughJitterAndTakesJumps) {
  HeardSmoother smoother;
  std::int64_t now = 0;
  EXPECT_EQ(SmoothHeard(smoother, 1000, now, true, kRate), 1000);  // the first reading is the clock
  // Readings 5 ms either side of the truth, a frame apart: the steps stay
  // close to a frame's 800 samples, and the estimate close to the truth.
  std::int64_t previous = 1000;
  for (int frame = 1; frame <= 120; ++frame) {
    now += 50 * kMs / 3;
    const std::int64_t truth = 1000 + frame * 800;
    const std::int64_t heard = SmoothHeard(smoother, truth + (frame % 2 ? 240 : -240), now, true, kRate);
    if (frame > 30) {
      EXPECT_NEAR(heard - previous, 800, 120) << frame;
      EXPECT_NEAR(heard, truth, 150) << frame;
    }
    previous = heard;
  }
  // A reading far off (the stream ran dry, a new stream) is taken as it is.
  now += 50 * kMs / 3;
  EXPECT_EQ(SmoothHeard(smoother, 2000, now, true, kRate), 2000);
  // Standing still, the reading is the clock whatever the time says.
  now += 500 * kMs;
  EXPECT_EQ(SmoothHeard(smoother, 2000, now, false, kRate), 2000);
}

TEST(FramePacer, OurOwnPacingKeepsSlotsAndCountsMissedOnesLate) {
  const FrameRate fps{60, 1};
  FramePacer pacer = MakeFramePacer(fps, false, 0);
  const std::int64_t period = PeriodNs(fps);
  EXPECT_EQ(period, 16'666'666);
  // On time, frame after frame: each shown at its slot.
  for (int i = 0; i < 3; ++i) {
    const std::int64_t slot = pacer.slotNs;
    EXPECT_EQ(LeadNs(pacer, slot - 5 * kMs), 5 * kMs);
    EXPECT_EQ(WaitNs(pacer, slot - 2 * kMs), 2 * kMs);
    EXPECT_FALSE(FrameShown(pacer, slot, slot + kMs / 10));
  }
  // Two periods late: late, and the next slot is the next one still ahead.
  const std::int64_t slot = pacer.slotNs;
  EXPECT_TRUE(FrameShown(pacer, slot + 2 * period, slot + 2 * period + 1));
  EXPECT_EQ(pacer.slotNs, slot + 3 * period);
  EXPECT_EQ(pacer.late, 1);
  // Paused for a while: no frame is late for the wait.
  SlotSkipped(pacer, pacer.slotNs + 40 * period + 3);
  EXPECT_GT(pacer.slotNs, slot + 43 * period);
  EXPECT_FALSE(FrameShown(pacer, pacer.slotNs, pacer.slotNs + 1));
  EXPECT_EQ(pacer.shown, 5);
}

TEST(FramePacer, FramesAreMadeJustBeforeTheirSlot) {
  FramePacer pacer = MakeFramePacer({60, 1}, false, 0);
  pacer.slotNs = 100 * kMs;
  EXPECT_EQ(LatchNs(pacer, 80 * kMs), 100 * kMs - kLatchMarginNs - 80 * kMs);
  FrameMade(pacer, 4 * kMs);  // the slowest of late sets the budget ...
  FrameMade(pacer, 1 * kMs);
  EXPECT_GT(pacer.workNs, 3 * kMs);
  EXPECT_EQ(LatchNs(pacer, 80 * kMs), 100 * kMs - pacer.workNs - kLatchMarginNs - 80 * kMs);
  for (int i = 0; i < 200; ++i) FrameMade(pacer, 1 * kMs);  // ... and fades when frames get cheap
  EXPECT_LT(pacer.workNs, 2 * kMs);
  FrameMade(pacer, 50 * kMs);  // never more than three quarters of a period ahead
  EXPECT_EQ(LatchNs(pacer, 80 * kMs), 100 * kMs - PeriodNs({60, 1}) * 3 / 4 - 80 * kMs);
}

TEST(FramePacer, VsyncThatDoesNotWaitIsReplacedByPacing) {
  FramePacer pacer = MakeFramePacer({60, 1}, true, 0);
  std::int64_t now = 0;
  // Presents that wait for a refresh keep vertical sync, the slot a period after each.
  for (int i = 0; i < 20; ++i) {
    now += 16 * kMs;
    EXPECT_FALSE(FrameShown(pacer, now - 2 * kMs, now));
    EXPECT_EQ(pacer.slotNs, now + pacer.periodNs);
  }
  EXPECT_TRUE(pacer.vsync);
  // A refresh missed is a late frame.
  now += 34 * kMs;
  EXPECT_TRUE(FrameShown(pacer, now - 2 * kMs, now));
  // Presents that come straight back, time after time: we pace ourselves.
  for (int i = 0; i < int(kQuickPresentsBeforePacing); ++i) {
    now += 16 * kMs;
    FrameShown(pacer, now - kMs / 10, now);
  }
  EXPECT_FALSE(pacer.vsync);
  EXPECT_GT(WaitNs(pacer, now), 0);
}

}  // namespace
