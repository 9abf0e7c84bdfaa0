// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: --stats: what the window cost, told on stdout when it closes.
// Frames shown and late, and the CPU time per frame on the tool's own
// thread for each step (snapshot, background, draw, upload to the texture,
// present), against the whole process's CPU time over the wall time.
#pragma once

#include <cstdint>
#include <string>

#include "core/frame_clock.h"

namespace vortiga {

struct LiveStats {
  std::int64_t frames = 0, late = 0;
  std::int64_t snapshotNs = 0, backgroundNs = 0, drawNs = 0, uploadNs = 0, presentNs = 0;
  std::int64_t startNs = 0, processCpuStartNs = 0;
};

// This thread's CPU time, and the whole process's, in nanoseconds.
std::int64_t ThreadCpuNs();
std::int64_t ProcessCpuNs();

LiveStats StartLiveStats(std::int64_t nowNs);
void PrintLiveStats(const LiveStats& stats, FrameRate fps, const std::string& renderer, std::int64_t nowNs);

}  // namespace vortiga
