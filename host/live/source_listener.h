// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: `vortiga listen`: whatever a capture source hears, shown as it
// is heard. Captured sound goes straight into the analysis core; a frame
// shows the sample heard when it appears, or, when that sound has not reached
// us yet, the newest sample the analysis can make a frame of (a frame needs
// LookAheadSamples from its first sample on: NewestFrameFirst). A monitor usually hands us
// sound before its output plays it, and then the frame is on time. The sound
// is taken from the capture as the frame is made, not only when the loop
// pumps, so a frame shows all the sound received until then.
#pragma once

#include <memory>
#include <vector>

#include "core/frame_stream.h"
#include "host/live/live_clock.h"
#include "host/live/live_feed.h"
#include "host/live/pulse/pulse_capture.h"
#include "host/live/pulse/pulse_sources.h"

namespace vortiga {

class SourceListener final : public LiveFeed {
 public:
  // Throws RunError when the server will not capture from `source`.
  SourceListener(const PulseConnection& connection, CaptureSource source, double offsetMs);

  void Pump() override;
  bool NextSnapshot(std::int64_t leadUs, HostSnapshot& out, FrameStamp& stamp) override;
  void Act(const LiveCommand& command) override;
  bool Finished() const override { return false; }
  int ExitStatus() const override { return 0; }
  std::string Title() const override;
  std::string Status() override;
  // The source listened to now (s moves to the next one).
  const CaptureSource& Source() const { return source_; }

 private:
  void Listen(CaptureSource source);  // from now on, to `source`
  void TakeArrived();                 // what the capture received, into the analysis

  const PulseConnection& connection_;
  CaptureSource source_;
  double offsetMs_;
  std::unique_ptr<PulseCapture> capture_;
  FrameStream frames_;
  std::int64_t restartedAt_ = 0;  // the first sample the analysis holds since the last pause
  std::vector<float> arrived_;
  HeardSmoother smoother_;
  MonotonicFirst clock_;
  bool paused_ = false;
};

}  // namespace vortiga
