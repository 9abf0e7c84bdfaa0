// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/live_stats.h"

#include <time.h>

#include <cstdio>

namespace vortiga {

namespace {

// Reads CPU clocks and sums up what the window's loop cost. StartLiveStats notes the starting
// points, the loop adds differences of ThreadCpuNs to the step totals, and PrintLiveStats divides
// them by frames and by elapsed time. All times are nanoseconds until printed.
std::int64_t Read(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// With no frame shown the answer is 0, not a division by zero.
double PerFrameMs(std::int64_t ns, std::int64_t frames) {
  return frames > 0 ? double(ns) / double(frames) / 1e6 : 0.0;
}

}  // namespace

// Counts the calling thread alone, so both ends of a difference must be read on the same thread.
std::int64_t ThreadCpuNs() { return Read(CLOCK_THREAD_CPUTIME_ID); }
std::int64_t ProcessCpuNs() { return Read(CLOCK_PROCESS_CPUTIME_ID); }

LiveStats StartLiveStats(std::int64_t nowNs) {
  LiveStats stats;
  stats.startNs = nowNs;
  stats.processCpuStartNs = ProcessCpuNs();
  return stats;
}

void PrintLiveStats(const LiveStats& stats, FrameRate fps, const std::string& renderer, std::int64_t nowNs) {
  const double seconds = double(nowNs - stats.startNs) / 1e9;
  const std::int64_t frames = stats.frames;
  // Present stays out of this sum and is printed by itself.
  const std::int64_t tool = stats.snapshotNs + stats.backgroundNs + stats.drawNs + stats.uploadNs;
  const double rate = double(fps.num) / double(fps.den);
  std::printf("shown %lld frames in %.2f s at %.3g fps, %lld late (renderer %s)\n",
              static_cast<long long>(frames), seconds, rate, static_cast<long long>(stats.late),
              renderer.c_str());
  // Milliseconds per frame times frames per second, over 10, is percent of a core: 2 ms at 60 fps
  // is 120 ms a second, 12%.
  std::printf(
      "CPU per frame: snapshot %.3f ms, background %.3f ms, draw %.3f ms, upload %.3f ms: %.3f ms, %.1f%% of "
      "one core at %.3g fps; present %.3f ms\n",
      PerFrameMs(stats.snapshotNs, frames), PerFrameMs(stats.backgroundNs, frames),
      PerFrameMs(stats.drawNs, frames), PerFrameMs(stats.uploadNs, frames), PerFrameMs(tool, frames),
      PerFrameMs(tool, frames) * rate / 10.0, rate, PerFrameMs(stats.presentNs, frames));
  // Several busy threads can take this past 100%.
  std::printf("the whole process: %.1f%% of one core\n",
              seconds > 0 ? double(ProcessCpuNs() - stats.processCpuStartNs) / 1e9 / seconds * 100.0 : 0.0);
  std::fflush(stdout);
}

}  // namespace vortiga
