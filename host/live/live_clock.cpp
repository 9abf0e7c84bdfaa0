// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/live_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "core/snapshot_maker.h"

namespace vortiga {

namespace {

// Turns latency readings and the steady clock into the sample a frame shows, and paces when frames
// appear. A reading becomes a heard sample, which can be smoothed, mapped to a file's own rate,
// shifted by lead and offset, and kept from going back. The pacing functions share one FramePacer:
// LatchNs, LeadNs and WaitNs only read its slot, while FrameShown and SlotSkipped move it on. The
// caller owns all the state.
constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  // Division truncates toward zero, so unlike signs with a remainder need one less: -1 by 1000000
  // gives 0, corrected to -1.
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t SamplesIn(std::int64_t microseconds, std::int64_t rate) {
  // Split like FrameFirstSample so an hour of microseconds at 768 kHz stays in 64 bits.
  const std::int64_t seconds = FloorDiv(microseconds, kMicrosecondsPerSecond);
  // Never negative, so the last division rounds down too: -1 microsecond at 48000 is -48000 +
  // 47999 = -1 sample.
  const std::int64_t rest = microseconds - seconds * kMicrosecondsPerSecond;
  return seconds * rate + rest * rate / kMicrosecondsPerSecond;
}

std::int64_t HeardInPlayback(std::int64_t written, std::int64_t latencyUs, std::int64_t rate) {
  return written - SamplesIn(latencyUs, rate);
}

std::int64_t HeardInCapture(std::int64_t read, std::int64_t latencyUs, std::int64_t rate) {
  return read + SamplesIn(latencyUs, rate);
}

std::int64_t SmoothHeard(HeardSmoother& smoother, std::int64_t heard, std::int64_t nowNs, bool moving,
                         std::int64_t rate) {
  if (smoother.estimate && moving) {
    const std::int64_t predicted = *smoother.estimate + SamplesIn((nowNs - smoother.atNs) / 1000, rate);
    const std::int64_t error = heard - predicted;
    // At 48000 an error up to 1920 samples is smoothed: 80 off moves the estimate by 10, under 8
    // by nothing.
    if (std::abs(error) * 1000 <= kSnapMs * rate) heard = predicted + error / kSmoothingShare;
  }
  smoother.estimate = heard;
  smoother.atNs = nowNs;
  return heard;
}

std::int64_t SmoothHeardPlaying(HeardSmoother& smoother, std::int64_t heard, std::int64_t nowNs, bool moving,
                                std::int64_t rate) {
  if (smoother.estimate && moving) {
    const std::int64_t step = SamplesIn((nowNs - smoother.atNs) / 1000, rate);
    if ((heard - (*smoother.estimate + step)) * 1000 < -kSnapMs * rate) {
      // At 48000, 10 ms on, the estimate gains 240 samples instead of 480, so a lagging reading
      // can catch up.
      smoother.estimate = std::max(heard, *smoother.estimate + step / 2);
      smoother.atNs = nowNs;
      return *smoother.estimate;
    }
  }
  return SmoothHeard(smoother, heard, nowNs, moving, rate);
}

std::int64_t SampleAtHeard(std::int64_t anchorSample, std::int64_t anchorHeard, std::int64_t heard,
                           std::int64_t fileRate, std::int64_t streamRate) {
  const std::int64_t since = heard - anchorHeard;
  if (fileRate == streamRate) return anchorSample + since;
  // Whole seconds apart so hours of samples at the highest rates stay in 64 bits.
  const std::int64_t seconds = FloorDiv(since, streamRate);
  // A 44100 file in a 48000 stream, 72000 counts on: 44100 for the whole second plus 22050 for the
  // rest.
  return anchorSample + seconds * fileRate + (since - seconds * streamRate) * fileRate / streamRate;
}

std::int64_t ShownFirstSample(std::int64_t heardNow, std::int64_t leadUs, double offsetMs, bool moving,
                              std::int64_t rate) {
  const std::int64_t offsetUs = std::llround(offsetMs * 1000.0);
  // The offset counts even while the sound stands still; only the lead is dropped.
  return heardNow + SamplesIn((moving ? std::max<std::int64_t>(0, leadUs) : 0) - offsetUs, rate);
}

std::int64_t NotBefore(MonotonicFirst& clock, std::int64_t first) {
  if (clock.last && first < *clock.last) first = *clock.last;
  clock.last = first;
  return first;
}

std::int64_t PeriodNs(FrameRate fps) { return fps.den * 1'000'000'000 / fps.num; }

FramePacer MakeFramePacer(FrameRate fps, bool vsync, std::int64_t nowNs) {
  FramePacer pacer;
  pacer.periodNs = PeriodNs(fps);
  pacer.vsync = vsync;
  pacer.slotNs = nowNs;
  pacer.lastShownNs = nowNs - pacer.periodNs;
  return pacer;
}

std::int64_t LatchNs(const FramePacer& pacer, std::int64_t nowNs) {
  // The cap keeps a slow frame from claiming the whole period: at 60 frames a second the budget
  // stops at 12.5 ms.
  const std::int64_t budget = std::min(pacer.workNs + kLatchMarginNs, pacer.periodNs * 3 / 4);
  return std::max<std::int64_t>(0, pacer.slotNs - budget - nowNs);
}

std::int64_t LeadNs(const FramePacer& pacer, std::int64_t nowNs) {
  return std::max<std::int64_t>(0, pacer.slotNs - nowNs);
}

void FrameMade(FramePacer& pacer, std::int64_t workNs) {
  // A slower frame counts at once, a faster one lets the figure fall by a sixteenth: 16 ms, then
  // 15.
  pacer.workNs = std::max(workNs, pacer.workNs - pacer.workNs / 16);
}

std::int64_t WaitNs(const FramePacer& pacer, std::int64_t nowNs) {
  return pacer.vsync ? 0 : std::max<std::int64_t>(0, pacer.slotNs - nowNs);
}

bool FrameShown(FramePacer& pacer, std::int64_t presentedNs, std::int64_t shownNs) {
  bool late = false;
  if (pacer.vsync) {
    // A refresh passed with no frame of ours: the frame that came after it is late.
    late = pacer.shown > 0 && !pacer.idle && (shownNs - pacer.lastShownNs) * 2 > pacer.periodNs * 3;
    // One present that does wait starts the count again, so only an unbroken run turns vertical
    // sync off.
    pacer.quickPresents = shownNs - presentedNs < kQuickPresentNs ? pacer.quickPresents + 1 : 0;
    if (pacer.quickPresents >= kQuickPresentsBeforePacing) pacer.vsync = false;
    pacer.slotNs = shownNs + pacer.periodNs;
  } else {
    late = pacer.shown > 0 && !pacer.idle && shownNs >= pacer.slotNs + pacer.periodNs;
    pacer.slotNs += pacer.periodNs;
    if (pacer.slotNs <= shownNs) {  // slots missed: take the next one still ahead
      // Stays on the slot grid: with period 10, a slot now at 110 and a frame shown at 135, the
      // next is 140.
      pacer.slotNs += ((shownNs - pacer.slotNs) / pacer.periodNs + 1) * pacer.periodNs;
    }
  }
  pacer.lastShownNs = shownNs;
  pacer.idle = false;
  ++pacer.shown;
  if (late) ++pacer.late;
  return late;
}

void SlotSkipped(FramePacer& pacer, std::int64_t nowNs) {
  if (pacer.slotNs <= nowNs) pacer.slotNs += ((nowNs - pacer.slotNs) / pacer.periodNs + 1) * pacer.periodNs;
  // Keeps the next FrameShown from calling its frame late; that call clears it.
  pacer.idle = true;
}

}  // namespace vortiga
