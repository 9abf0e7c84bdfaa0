// SPDX-License-Identifier: GPL-2.0-or-later
// host/cli: the options `play` and `listen` share: the window, the frames
// and the clock. Each command adds them to its own App and turns them into
// host/live's LiveOptions once parsed.
#pragma once

#include <optional>
#include <string>

#include "host/live/live.h"

namespace CLI {
class App;
}

namespace vortiga {

struct LiveCliOptions {
  std::string module;
  std::optional<std::string> size;
  bool fullscreen = false;
  std::optional<int> display;
  std::optional<int> fps;
  std::string background;  // AddBackgroundOption sets the default
  bool backgroundGiven = false;
  double offsetMs = 0;
  bool offsetGiven = false;
  std::optional<std::string> frameLog;
  bool quiet = false;
  bool stats = false;
};

void AddLiveOptions(CLI::App& command, LiveCliOptions& options);

// Throws HostError for a size or rate out of range.
LiveOptions ToLiveOptions(const LiveCliOptions& options);

}  // namespace vortiga
