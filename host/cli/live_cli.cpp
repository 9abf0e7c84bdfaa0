#include "host/cli/live_cli.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <regex>

#include "host/cli/commands.h"
#include "host/host_error.h"

namespace vortiga {

namespace {

constexpr std::int32_t kMostWidth = 3840, kMostHeight = 2160, kMostFps = 240;
constexpr double kMostOffsetMs = 10'000;

FrameSize ParseLiveSize(const std::string& text) {
  static const std::regex pattern("([0-9]{1,5})x([0-9]{1,5})");
  std::smatch match;
  if (!std::regex_match(text, match, pattern)) {
    throw HostError("--size '" + text + "' is not WIDTHxHEIGHT, such as 1280x720");
  }
  const FrameSize size{std::stoi(match[1]), std::stoi(match[2])};
  if (size.width < 1 || size.height < 1 || size.width > kMostWidth || size.height > kMostHeight) {
    throw HostError("--size " + text + " is out of range: 1x1 to 3840x2160");
  }
  return size;
}

}  // namespace

void AddLiveOptions(CLI::App& command, LiveCliOptions& options) {
  command.add_option("--size", options.size,
                     "Fixed frame size WIDTHxHEIGHT, 1x1 to 3840x2160, scaled to fit the window "
                     "(default: the window's own size in pixels)");
  command.add_flag("--fullscreen", options.fullscreen, "Start full screen (f or F11 toggles)");
  command.add_option("--display", options.display, "The display to open on, counted from 0");
  command.add_option("--fps", options.fps, "Frames per second, 1 to 240 (default: the display's refresh)");
  command
      .add_option("--background", options.background,
                  "Between frames: clear the buffer, fade it (short trails) or keep it (b cycles)")
      ->check(CLI::IsMember({"clear", "fade", "keep"}))
      ->capture_default_str();
  command.add_option("--offset", options.offsetMs,
                     "Hold the picture back by MS milliseconds (negative: bring it forward), for an "
                     "output that plays later than it reports, such as Bluetooth");
  command.add_option("--frame-log", options.frameLog,
                     "Write one line per frame shown: frame, file, first sample, size, time shown");
  command.add_flag("-q,--quiet", options.quiet, "No status line over the picture");
  command.add_flag("--stats", options.stats,
                   "At the end, print frames shown and late, and CPU time per frame");
  AddModuleOption(command, options.module);
}

LiveOptions ToLiveOptions(const LiveCliOptions& options) {
  LiveOptions live;
  live.module = options.module;
  if (options.size) live.size = ParseLiveSize(*options.size);
  live.fullscreen = options.fullscreen;
  live.display = options.display;
  if (options.fps && (*options.fps < 1 || *options.fps > kMostFps)) {
    throw HostError("--fps " + std::to_string(*options.fps) + " is out of range: 1 to 240");
  }
  live.fps = options.fps;
  live.background = options.background == "clear"  ? Background::Clear
                    : options.background == "keep" ? Background::Keep
                                                   : Background::Fade;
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
