// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/live_loop.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "host/live/live_clock.h"
#include "host/live/live_stats.h"
#include "host/live/window/overlay.h"
#include "host/platform/interrupt.h"

namespace vortiga {

namespace {

constexpr int kUnknownRefreshFps = 60;

void SleepNs(std::int64_t ns) {
  if (ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

// Ctrl-C ends the window as q does; any other ending signal as it ends
// every command, with its line and status 1.
bool Interrupted() {
  const int signal = InterruptSignal();
  if (signal == 0) return false;
  if (signal != SIGINT) ThrowIfInterrupted();
  return true;
}

bool SameSize(FrameSize a, FrameSize b) { return a.width == b.width && a.height == b.height; }

}  // namespace

FrameRate LiveFrameRate(std::optional<int> fps, int refreshRate) {
  if (fps) return {*fps, 1};
  return {refreshRate > 0 ? refreshRate : kUnknownRefreshFps, 1};
}

namespace {

// Everything one window's loop carries from turn to turn.
struct LiveLoop {
  LiveFeed& feed;
  LiveWindow& window;
  FrameLog& log;
  const LoopOptions& options;
  FrameRate fps;
  FramePipeline pipeline;
  FramePacer pacer;
  Overlay overlay;
  LiveStats stats;
  std::string title;
  std::string note;  // said after the feed's status until the next status
  HostSnapshot snapshot{};
  FrameStamp stamp;
  bool haveSnapshot = false;
  std::int64_t frame = 0;
};

// Keys and the bus's calls act on the window, the background, the overlay or the feed.
void Act(LiveLoop& loop, const std::vector<LiveCommand>& commands) {
  for (const LiveCommand& command : commands) {
    loop.note.clear();
    switch (command.action) {
      case LiveAction::Fullscreen:
        loop.window.ToggleFullscreen();
        break;
      case LiveAction::NextBackground:
        loop.pipeline.background = NextBackground(loop.pipeline.background);
        loop.note = "   background " + std::string(BackgroundName(loop.pipeline.background));
        break;
      case LiveAction::Help:
        loop.overlay.ToggleHelp();
        break;
      default:
        loop.feed.Act(command);
        break;
    }
    loop.overlay.ShowStatus(loop.feed.Status() + loop.note, NowNs());
  }
}

// The next file: its name on the window and in the status line.
void FollowFeed(LiveLoop& loop) {
  if (loop.feed.Title() == loop.title) return;
  loop.title = loop.feed.Title();
  loop.window.SetTitle(loop.title);
  loop.overlay.ShowStatus(loop.feed.Status(), NowNs());
}

// Whether the frame's size changed with the window's.
bool FitToWindow(LiveLoop& loop) {
  const FrameSize size = ChooseFrameSize(loop.options.size, loop.window.OutputSize(), loop.window.LargestFrame());
  if (SameSize(size, loop.pipeline.size)) return false;
  ResizeFrames(loop.pipeline, size);
  return true;
}

// One frame for the sound heard when it will be on the screen, made as late
// as it can be so the sound it shows is the newest; whether one was drawn.
bool DrawFrame(LiveLoop& loop, bool resized) {
  SleepNs(LatchNs(loop.pacer, NowNs()));
  const std::int64_t made = NowNs();
  const std::int64_t cpu0 = ThreadCpuNs();
  const bool fresh = loop.feed.NextSnapshot(LeadNs(loop.pacer, made) / 1000, loop.snapshot, loop.stamp);
  loop.haveSnapshot = loop.haveSnapshot || fresh;
  // A new size starts from black, and shows the same sound again on it.
  if (!loop.haveSnapshot || !(fresh || resized) || loop.pipeline.pixels.empty()) return false;
  const std::int64_t cpu1 = ThreadCpuNs();
  PrepareFrame(loop.pipeline);
  const std::int64_t cpu2 = ThreadCpuNs();
  DrawPreparedFrame(loop.pipeline, loop.snapshot);
  const std::int64_t cpu3 = ThreadCpuNs();
  loop.window.Upload(loop.pipeline);
  const std::int64_t cpu4 = ThreadCpuNs();
  loop.stats.snapshotNs += cpu1 - cpu0;
  loop.stats.backgroundNs += cpu2 - cpu1;
  loop.stats.drawNs += cpu3 - cpu2;
  loop.stats.uploadNs += cpu4 - cpu3;
  FrameMade(loop.pacer, NowNs() - made);
  return true;
}

// Presents in the frame's slot when anything on the screen changed, the
// frame logged as shown; else lets the slot pass.
void Present(LiveLoop& loop, bool drawn, bool changed) {
  const std::int64_t now = NowNs();
  if (loop.overlay.StatusShowing(now)) loop.overlay.UpdateStatus(loop.feed.Status() + loop.note);
  if (!(loop.overlay.Tick(now) || drawn || changed)) {
    SlotSkipped(loop.pacer, now);
    SleepNs(loop.pacer.slotNs - NowNs());
    return;
  }
  SleepNs(WaitNs(loop.pacer, NowNs()));
  const std::int64_t cpu5 = ThreadCpuNs();
  const std::int64_t presented = NowNs();
  loop.window.Present(&loop.overlay);
  const std::int64_t shown = NowNs();
  const bool late = FrameShown(loop.pacer, presented, shown);
  if (!drawn) return;
  loop.stats.presentNs += ThreadCpuNs() - cpu5;
  ++loop.stats.frames;
  if (late) ++loop.stats.late;
  loop.log.Shown(loop.frame++, loop.stamp, loop.pipeline.size, shown, late);
}

}  // namespace

LoopEnd RunLiveLoop(LiveFeed& feed, LiveWindow& window, DrawFrameRoutine drawFrame, FrameLog& log,
                    const LoopOptions& options) {
  const FrameRate fps = LiveFrameRate(options.fps, window.RefreshRate());
  LiveLoop loop{.feed = feed,
                .window = window,
                .log = log,
                .options = options,
                .fps = fps,
                .pipeline = MakeFramePipeline(drawFrame, {0, 0}, options.background, fps),
                .pacer = MakeFramePacer(fps, window.VsyncOn() && !options.fps, NowNs()),
                .overlay = Overlay(options.statusLine),
                .stats = StartLiveStats(NowNs()),
                .title = feed.Title(),
                .note = {},
                .stamp = {}};
  window.SetTitle(loop.title);
  loop.overlay.ShowStatus(feed.Status(), NowNs());
  int status = 0;
  for (;;) {
    const WindowEvents events = window.Poll();  // input
    std::vector<LiveCommand> commands;
    for (const LiveAction action : events.actions) commands.push_back({action});
    if (options.otherInput) options.otherInput(commands);
    const bool quit = std::any_of(commands.begin(), commands.end(),
                                  [](const LiveCommand& command) { return command.action == LiveAction::Quit; });
    if (events.quit || quit || Interrupted()) break;
    if (!events.dropped.empty()) feed.PlayInstead(events.dropped);
    Act(loop, commands);
    feed.Pump();  // update
    if (feed.Finished()) {
      status = feed.ExitStatus();
      break;
    }
    FollowFeed(loop);
    const bool resized = FitToWindow(loop);
    const bool drawn = DrawFrame(loop, resized);  // draw
    Present(loop, drawn, resized || events.changed);  // present
  }
  if (options.stats) PrintLiveStats(loop.stats, fps, window.RendererName(), NowNs());
  return {status, loop.pipeline.background};
}

}  // namespace vortiga
