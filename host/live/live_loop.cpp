// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/live_loop.h"

#include <chrono>
#include <thread>

#include "host/live/live_clock.h"
#include "host/live/live_stats.h"
#include "host/live/overlay.h"

namespace vortiga {

namespace {

constexpr int kUnknownRefreshFps = 60;

void SleepNs(std::int64_t ns) {
  if (ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

bool SameSize(FrameSize a, FrameSize b) { return a.width == b.width && a.height == b.height; }

}  // namespace

FrameRate LiveFrameRate(std::optional<int> fps, int refreshRate) {
  if (fps) return {*fps, 1};
  return {refreshRate > 0 ? refreshRate : kUnknownRefreshFps, 1};
}

int RunLiveLoop(LiveFeed& feed, LiveWindow& window, DrawFrameRoutine drawFrame, FrameLog& log,
                const LoopOptions& options) {
  const FrameRate fps = LiveFrameRate(options.fps, window.RefreshRate());
  FramePipeline pipeline = MakeFramePipeline(drawFrame, {0, 0}, options.background, fps);
  FramePacer pacer = MakeFramePacer(fps, window.VsyncOn() && !options.fps, NowNs());
  Overlay overlay(options.statusLine);
  LiveStats stats = StartLiveStats(NowNs());
  std::string title = feed.Title();
  std::string note;  // said after the feed's status until the next status
  window.SetTitle(title);
  overlay.ShowStatus(feed.Status(), NowNs());

  HostSnapshot snapshot{};
  FrameStamp stamp;
  bool haveSnapshot = false;
  std::int64_t frame = 0;
  int status = 0;
  for (;;) {
    const WindowEvents events = window.Poll();
    if (events.quit) break;
    for (const LiveAction action : events.actions) {
      note.clear();
      switch (action) {
        case LiveAction::Fullscreen:
          window.ToggleFullscreen();
          break;
        case LiveAction::NextBackground:
          pipeline.background = NextBackground(pipeline.background);
          note = "   background " + std::string(BackgroundName(pipeline.background));
          break;
        case LiveAction::Help:
          overlay.ToggleHelp();
          break;
        default:
          feed.Act(action);
          break;
      }
      overlay.ShowStatus(feed.Status() + note, NowNs());
    }

    feed.Pump();
    if (feed.Finished()) {
      status = feed.ExitStatus();
      break;
    }
    if (feed.Title() != title) {  // the next file
      title = feed.Title();
      window.SetTitle(title);
      overlay.ShowStatus(feed.Status(), NowNs());
    }

    const FrameSize size = ChooseFrameSize(options.size, window.OutputSize(), window.LargestFrame());
    const bool resized = !SameSize(size, pipeline.size);
    if (resized) ResizeFrames(pipeline, size);

    // Made as late as it can be, so the sound it shows is the newest.
    SleepNs(LatchNs(pacer, NowNs()));
    const std::int64_t made = NowNs();
    const std::int64_t cpu0 = ThreadCpuNs();
    const bool fresh = feed.NextSnapshot(LeadNs(pacer, made) / 1000, snapshot, stamp);
    haveSnapshot = haveSnapshot || fresh;
    bool drawn = false;
    // A new size starts from black, and shows the same sound again on it.
    if (haveSnapshot && (fresh || resized) && !pipeline.pixels.empty()) {
      const std::int64_t cpu1 = ThreadCpuNs();
      PrepareFrame(pipeline);
      const std::int64_t cpu2 = ThreadCpuNs();
      DrawPreparedFrame(pipeline, snapshot);
      const std::int64_t cpu3 = ThreadCpuNs();
      window.Upload(pipeline);
      const std::int64_t cpu4 = ThreadCpuNs();
      stats.snapshotNs += cpu1 - cpu0;
      stats.backgroundNs += cpu2 - cpu1;
      stats.drawNs += cpu3 - cpu2;
      stats.uploadNs += cpu4 - cpu3;
      FrameMade(pacer, NowNs() - made);
      drawn = true;
    }

    const std::int64_t now = NowNs();
    if (overlay.StatusShowing(now)) overlay.UpdateStatus(feed.Status() + note);
    if (overlay.Tick(now) || drawn || resized || events.changed) {
      SleepNs(WaitNs(pacer, NowNs()));
      const std::int64_t cpu5 = ThreadCpuNs();
      const std::int64_t presented = NowNs();
      window.Present(&overlay);
      const std::int64_t shown = NowNs();
      const bool late = FrameShown(pacer, presented, shown);
      if (drawn) {
        stats.presentNs += ThreadCpuNs() - cpu5;
        ++stats.frames;
        if (late) ++stats.late;
        log.Shown(frame++, stamp, pipeline.size, shown, late);
      }
    } else {
      SlotSkipped(pacer, now);
      SleepNs(pacer.slotNs - NowNs());
    }
  }
  if (options.stats) PrintLiveStats(stats, fps, window.RendererName(), NowNs());
  return status;
}

}  // namespace vortiga
