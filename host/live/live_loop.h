// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: the window's frame loop, the same for play and listen. Each
// turn: the window's events and the commands from beside it (each acts on
// the window, the background, the overlay or the feed, and shows the status
// line, wherever it came from), the feed moved on, then, when the feed has new sound
// to show or the frame's size changed, one frame made through the frame
// pipeline from the feed's snapshot, for the sample heard when that frame
// will be on the screen, uploaded and presented in its slot.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "host/live/frame_log.h"
#include "host/live/live_feed.h"
#include "host/live/window/live_window.h"
#include "core/background.h"
#include "core/frame_pipeline.h"

namespace vortiga {

struct LoopOptions {
  std::optional<FrameSize> size;  // fixed, else the window's
  Background background = Background::Fade;
  std::optional<int> fps;  // fixed, else the display's refresh (60 when it does not say)
  bool statusLine = true;
  bool stats = false;
  // Commands from beside the window (the session bus), added each turn
  // after the keys' and acted on as they are; Quit ends the window as q does.
  std::function<void(std::vector<LiveCommand>&)> otherInput;
};

// Runs until the window closes or Ctrl-C (0), the feed finishes (its exit
// status), or the feed or another ending signal throws RunError. The
// command has called CatchInterrupts, so a signal is seen here between frames.
struct LoopEnd {
  int status = 0;
  Background background = kDefaultBackground;  // the one shown last (b changes it)
};
LoopEnd RunLiveLoop(LiveFeed& feed, LiveWindow& window, DrawFrameRoutine drawFrame, FrameLog& log,
                    const LoopOptions& options);

// The display's refresh rate as the frame rate, or `fps` when fixed.
FrameRate LiveFrameRate(std::optional<int> fps, int refreshRate);

}  // namespace vortiga
