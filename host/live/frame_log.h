// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: --frame-log FILE: one line for each new frame shown, naming the
// sound it shows, so a picture taken off the screen can be checked against
// the offline render of the same sample, and the timing against the clock.
//
//   # frame file first width height shown_ns late
//   # file 0 /music/01 a.flac
//   0 0 0 640 480 1234567890123 0
//
// `file` counts the play list from 0 (in the order played, named first), `first` is the first sample of the
// frame's waveform in that file (in a capture, since it began), `shown_ns`
// the monotonic clock when presenting returned.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/live/live_feed.h"
#include "core/frame_pipeline.h"

namespace vortiga {

class FrameLog {
 public:
  // No file, no log. Throws HostError naming the file when it cannot be written.
  explicit FrameLog(const std::optional<std::string>& path);
  ~FrameLog();
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;

  // The play list, in the order it plays, before the first frame.
  void PlayList(const std::vector<std::string>& files);
  void Shown(std::int64_t frame, const FrameStamp& stamp, FrameSize size, std::int64_t shownNs, bool late);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace vortiga
