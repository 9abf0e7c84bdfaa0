// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/cli/live_cli.h"

#include <CLI/CLI.hpp>
#include <cmath>

#include "core/frame_limits.h"
#include "host/cli/commands.h"
#include "host/host_error.h"

namespace vortiga {

namespace {

// Goes into both the help text and the parsing of --size, so the two state the same lower bound.
constexpr FrameSize kSmallestSize{1, 1};
// The error text in ToLiveOptions spells this limit out in digits, so change both together.
constexpr double kMostOffsetMs = 10'000;

}  // namespace

// The options are bound by reference, so the struct must stay at its address until parsing is
// over. The ranges of --size, --fps and --offset are not checked here but in ToLiveOptions, after
// the parse.
void AddLiveOptions(CLI::App& command, LiveCliOptions& options) {
  command.add_option("--size", options.size,
                     "Fixed frame size WIDTHxHEIGHT, " + SizeRangeText(kSmallestSize) +
                         ", scaled to fit the window (default: the window's own size in pixels)");
  command.add_flag("--fullscreen", options.fullscreen, "Start full screen (f or F11 toggles)");
  command.add_option("--display", options.display, "The display to open on, counted from 0");
  command.add_option("--fps", options.fps,
                     "Frames per second, " + std::to_string(kFewestFps) + " to " + std::to_string(kMostFps) +
                         " (default: the display's refresh)");
  AddBackgroundOption(command, options.background,
                      "Between frames: clear the buffer, fade it (short trails) or keep it (b cycles)");
  // Given, they win over the remembered settings (host/live/live_settings.h).
  command.get_option("--background")->each([&options](const std::string&) { options.backgroundGiven = true; });
  // The value alone can't show whether the option was typed: `--offset 0` equals the default yet
  // sets offsetGiven.
  command
      .add_option("--offset", options.offsetMs,
                  "Hold the picture back by MS milliseconds (negative: bring it forward), for an "
                  "output that plays later than it reports, such as Bluetooth")
      ->each([&options](const std::string&) { options.offsetGiven = true; });
  command.add_option("--frame-log", options.frameLog,
                     "Write one line per frame shown: frame, file, first sample, size, time shown")
      ->type_name("FILE");
  command.add_flag("-q,--quiet", options.quiet, "No status line over the picture");
  command.add_flag("--stats", options.stats,
                   "At the end, print frames shown and late, and CPU time per frame");
  AddModuleOption(command, options.module);
}

// Call it only after the parse, when the values and both Given flags are final. Bad values throw
// before anything is returned, so a caller never gets a half-filled LiveOptions.
LiveOptions ToLiveOptions(const LiveCliOptions& options) {
  LiveOptions live;
  live.module = options.module;
  if (options.size) live.size = SizeOption(*options.size, kSmallestSize);
  live.fullscreen = options.fullscreen;
  live.display = options.display;
  // Both ends are allowed. Without --fps the check is skipped and the empty optional is passed on,
  // which leaves the rate to the display's refresh.
  if (options.fps && (*options.fps < kFewestFps || *options.fps > kMostFps)) {
    throw HostError("--fps " + std::to_string(*options.fps) + " is out of range: " + std::to_string(kFewestFps) +
                    " to " + std::to_string(kMostFps));
  }
  live.fps = options.fps;
  live.background = BackgroundOption(options.background);
  live.backgroundGiven = options.backgroundGiven;
  live.offsetGiven = options.offsetGiven;
  // The finite test is needed for NaN, which compares false with everything and would pass the
  // limit test alone. Exactly -10000 or 10000 is accepted, 10000.5 is refused.
  if (!std::isfinite(options.offsetMs) || std::fabs(options.offsetMs) > kMostOffsetMs) {
    throw HostError("--offset takes milliseconds from -10000 to 10000");
  }
  live.offsetMs = options.offsetMs;
  live.frameLog = options.frameLog;
  live.quiet = options.quiet;
  live.stats = options.stats;
  return live;
}

}  // namespace vortiga
