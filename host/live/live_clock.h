// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: which sample a frame shows, and when it appears. Portable
// arithmetic only, so it is tested without a window or a sound server.
//
// A frame shows the sound the listener hears at the moment the frame appears.
// The sound server tells us, when asked, how long a sample takes from us to
// the speaker (playback) or from the speaker's moment to us (capture); the
// display tells us when the frame will be on the screen. Everything is in
// samples of the stream, counted from the sample at which the stream began.
#pragma once

#include <cstdint>
#include <optional>

#include "core/frame_clock.h"

namespace vortiga {

// The steady clock every time here is read on, in nanoseconds.
std::int64_t NowNs();

// Microseconds of sound as samples at `rate`, rounded toward minus infinity.
std::int64_t SamplesIn(std::int64_t microseconds, std::int64_t rate);

// Playback: `written` samples went to the server, and a sample written now is
// heard `latencyUs` from now. The one heard now is that much behind.
std::int64_t HeardInPlayback(std::int64_t written, std::int64_t latencyUs, std::int64_t rate);

// Capture: `read` samples came from the server, and the next one to read was
// heard `latencyUs` ago. The server reports a negative latency for the
// monitor of an output whose own latency is the longer: we then hold sound
// the listener has not heard yet.
std::int64_t HeardInCapture(std::int64_t read, std::int64_t latencyUs, std::int64_t rate);

// The sound server reports where the stream is every so often, and the
// reading is carried on in between (by libpulse for a capture, by the wall
// clock from the last report for the playback); each new report moves it by
// a few milliseconds either way. Frames want a clock that moves on by the same
// number of samples each frame, so the reading is smoothed: the estimate runs
// on at the stream's rate by the wall clock and is drawn a little toward each
// reading; a reading far off (a stall, a stream run dry) is taken as it is.
struct HeardSmoother {
  std::optional<std::int64_t> estimate;
  std::int64_t atNs = 0;
};
inline constexpr std::int64_t kSmoothingShare = 8;  // each reading pulls the estimate an eighth of the way
inline constexpr std::int64_t kSnapMs = 40;         // readings further off than this are taken as they are

// The smoothed sample heard at `nowNs`, given the server's reading `heard`;
// while the sound stands still the reading is the clock.
std::int64_t SmoothHeard(HeardSmoother& smoother, std::int64_t heard, std::int64_t nowNs, bool moving,
                         std::int64_t rate);

// Sound from several places plays through one stream, one after another
// (a file, the next file after it, a seek): a file's sample `anchorSample`
// is heard when the stream's count is `anchorHeard`. The file's sample heard
// at the stream's count `heard`, the count at `streamRate` and the file at
// `fileRate` (another only for sound the output held when the stream's rate
// changed), rounded toward minus infinity.
std::int64_t SampleAtHeard(std::int64_t anchorSample, std::int64_t anchorHeard, std::int64_t heard,
                           std::int64_t fileRate, std::int64_t streamRate);

// The same for a playback whose sound goes on while the server's word on it
// falls far behind (PipeWire's, for some 100 ms after a stream's rate
// changed, has it move at half pace): a reading further behind than kSnapMs
// while moving moves the estimate on at half the pace of the sound until
// they meet, never below the reading, so the picture slows down instead of
// standing still. Ahead, near, or while still, as SmoothHeard.
std::int64_t SmoothHeardPlaying(HeardSmoother& smoother, std::int64_t heard, std::int64_t nowNs, bool moving,
                                std::int64_t rate);

// The first sample of a frame that appears `leadUs` from now, when the sample
// heard now is `heardNow`, less the user's `offsetMs`: a positive offset
// holds the picture back, for an output that plays later than it reports
// (Bluetooth). While the sound stands still (paused, or not yet started) the
// lead adds nothing.
std::int64_t ShownFirstSample(std::int64_t heardNow, std::int64_t leadUs, double offsetMs, bool moving,
                              std::int64_t rate);

// Frames are made in increasing order of their first sample (the analysis
// core lets go of what lies before): a clock that steps back a little, as a
// latency estimate may, shows the same sound again instead.
struct MonotonicFirst {
  std::optional<std::int64_t> last;
};
std::int64_t NotBefore(MonotonicFirst& clock, std::int64_t first);

// When each frame reaches the screen. Frames go out in slots of one period;
// a frame that reaches the screen after its slot has ended is late, and the
// next frame takes the next slot still ahead. Under the display's vertical
// sync presenting blocks until a refresh, and the slot is the refresh after
// the last one; without it (--fps, or a virtual display that ignores it) we
// sleep until the slot ourselves and present then.
//
// Either way a frame is made as late as it can be: we sleep until its slot
// less what making one takes (the slowest of the last few, plus a margin),
// read the clock, make it and present it. Some drivers show a frame when it
// is presented and then wait for the refresh, others show it at the refresh;
// made just before the refresh, the frame is on time for both.
struct FramePacer {
  std::int64_t periodNs = 16'666'667;
  bool vsync = false;       // presenting waits for the display's refresh
  std::int64_t slotNs = 0;  // when the next frame is due on the screen
  std::int64_t workNs = 0;  // what making a frame takes, the slowest of late, fading
  std::int64_t lastShownNs = 0;
  std::int64_t shown = 0, late = 0;
  std::int64_t quickPresents = 0;  // presents in a row that did not wait for a refresh
  bool idle = false;               // the last slot passed with nothing new to show
};

inline constexpr std::int64_t kLatchMarginNs = 3'000'000;
inline constexpr std::int64_t kQuickPresentNs = 1'000'000;  // a present that waited less did not wait
inline constexpr std::int64_t kQuickPresentsBeforePacing = 8;

// The period of `fps` frames a second, in nanoseconds.
std::int64_t PeriodNs(FrameRate fps);

FramePacer MakeFramePacer(FrameRate fps, bool vsync, std::int64_t nowNs);

// How long to sleep before making the next frame.
std::int64_t LatchNs(const FramePacer& pacer, std::int64_t nowNs);

// How long until the frame now being made is on the screen.
std::int64_t LeadNs(const FramePacer& pacer, std::int64_t nowNs);

// Making a frame took `workNs` (snapshot, drawing, upload).
void FrameMade(FramePacer& pacer, std::int64_t workNs);

// How long to sleep, once the frame is made, before presenting it: zero under
// vertical sync.
std::int64_t WaitNs(const FramePacer& pacer, std::int64_t nowNs);

// The frame was presented at `presentedNs` and presenting returned at
// `shownNs`; returns whether it was late. A vertical sync that never waits
// is noticed after a few frames and replaced by our own sleeping.
bool FrameShown(FramePacer& pacer, std::int64_t presentedNs, std::int64_t shownNs);

// The slot passed with nothing new to show (paused, say), so nothing was
// presented: the next frame takes the next slot after `nowNs` and is not
// late for the wait.
void SlotSkipped(FramePacer& pacer, std::int64_t nowNs);

}  // namespace vortiga
