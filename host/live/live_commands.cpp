// SPDX-License-Identifier: GPL-2.0-or-later
// The three live commands, each putting the parts together in the order
// that reports the user's own mistakes first: the files (exit 2, as
// `render`), then the module, the sound server, the source and the display.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

#include "host/host_error.h"
#include "host/io/output_file.h"
#include "host/live/file_player.h"
#include "host/live/frame_log.h"
#include "host/live/live.h"
#include "host/live/live_loop.h"
#include "host/live/live_settings.h"
#include "host/live/mpris/mpris_service.h"
#include "host/live/window/live_window.h"
#include "host/live/play_list.h"
#include "host/live/pulse/pulse_sources.h"
#include "host/live/source_listener.h"
#include "host/platform/interrupt.h"
#include "host/platform/module_loader.h"
#include "host/text.h"

namespace vortiga {

namespace {

WindowOptions WindowFor(const LiveOptions& options, const LiveSettings& remembered, const std::string& title) {
  return {title, options.size, remembered.size, options.fullscreen, options.display, !options.fps.has_value()};
}

LoopOptions LoopFor(const LiveOptions& options) {
  return {options.size, options.background, options.fps, !options.quiet, options.stats, {}};
}

void SayLineOnStderr(const std::string& line) { std::fprintf(stderr, "vortiga: %s\n", Printable(line).c_str()); }

// The settings of the last run, under the options given.
LiveSettings Recall(const std::filesystem::path& path, LiveOptions& options) {
  LiveSettings settings = LoadLiveSettings(path, SayLineOnStderr);
  if (!options.backgroundGiven && settings.background) options.background = *settings.background;
  if (!options.offsetGiven && settings.offsetMs) options.offsetMs = *settings.offsetMs;
  return settings;
}

// What this run ended with, for the next one: the last run's values.
void Remember(const std::filesystem::path& path, LiveSettings settings, const LiveOptions& options,
              const LoopEnd& end, const LiveWindow& window) {
  settings.background = end.background;
  settings.offsetMs = options.offsetMs;
  if (!window.Fullscreen()) settings.size = window.PointSize();
  SaveLiveSettings(path, settings, SayLineOnStderr);
}

// The frame log is written line by line as the window runs, for a test to
// read meanwhile, so it is no temporary renamed at the end; it may replace a
// file of its name, but never one the run reads.
void CheckFrameLog(const LiveOptions& options, std::vector<NamedInput> inputs) {
  if (options.frameLog) CheckOutputFile(*options.frameLog, {true, std::move(inputs)});
}

}  // namespace

int PlayFiles(const std::vector<std::string>& arguments, const LiveOptions& given) {
  CatchInterrupts();
  LiveOptions options = given;
  std::vector<std::string> files = ExpandPlayList(arguments);
  if (files.empty()) throw HostError("give a sound file or a folder to play");
  if (options.shuffle) std::shuffle(files.begin(), files.end(), std::mt19937(std::random_device{}()));
  std::vector<NamedInput> inputs{{"module", options.module}};
  for (const std::string& file : files) inputs.push_back({"audio file", file});
  CheckFrameLog(options, inputs);
  // Declared first, so the connection outlives the player whose stream it
  // carries; made after the files are known to play.
  std::optional<PulseConnection> pulse;
  const std::filesystem::path settingsPath = LiveSettingsPath(std::getenv);
  LiveSettings settings = Recall(settingsPath, options);
  FilePlayer player(files, options.offsetMs, options.loop, settings.volume, SayLineOnStderr);
  const LoadedModule module = LoadModule(options.module);
  FrameLog log(options.frameLog);
  log.PlayList(files);
  pulse.emplace("Vortiga");
  LiveWindow window(WindowFor(options, settings, player.Title()));
  player.Start(*pulse);
  MprisService mpris(player);
  LoopOptions loop = LoopFor(options);
  loop.otherInput = [&mpris](std::vector<LiveCommand>& commands) { mpris.Process(commands); };
  const LoopEnd end = RunLiveLoop(player, window, module.queryModule()->drawFrame, log, loop);
  if (player.Volume()) settings.volume = player.Volume();
  Remember(settingsPath, settings, options, end, window);
  return end.status;
}

// The source named, else the one listened to last while it is there, else the default.
CaptureSource ChooseSource(const PulseConnection& pulse, const std::optional<std::string>& named,
                           const LiveSettings& remembered) {
  if (named) return FindCaptureSource(pulse, *named);
  if (remembered.source) {
    for (CaptureSource& source : ListCaptureSources(pulse)) {
      if (source.name == *remembered.source) return source;
    }
  }
  return FindCaptureSource(pulse, DefaultListenSource(pulse));
}

int ListenTo(const std::optional<std::string>& source, const LiveOptions& given) {
  CatchInterrupts();
  LiveOptions options = given;
  CheckFrameLog(options, {{"module", options.module}});
  const std::filesystem::path settingsPath = LiveSettingsPath(std::getenv);
  LiveSettings settings = Recall(settingsPath, options);
  const LoadedModule module = LoadModule(options.module);
  FrameLog log(options.frameLog);
  PulseConnection pulse("Vortiga");
  const CaptureSource found = ChooseSource(pulse, source, settings);
  LiveWindow window(WindowFor(options, settings, "Vortiga: listening to " + found.description));
  SourceListener listener(pulse, found, options.offsetMs);
  const LoopEnd end = RunLiveLoop(listener, window, module.queryModule()->drawFrame, log, LoopFor(options));
  settings.source = listener.Source().name;
  Remember(settingsPath, settings, options, end, window);
  return end.status;
}

int PrintSources(std::FILE* out) {
  PulseConnection pulse("Vortiga");
  const std::vector<CaptureSource> sources = ListCaptureSources(pulse);
  std::string listened;
  try {
    listened = DefaultListenSource(pulse);
  } catch (const RunError&) {
    // No default output: nothing to mark, the sources are still worth listing.
  }
  std::size_t width = 0;
  for (const CaptureSource& source : sources) width = std::max(width, source.name.size());
  for (const CaptureSource& source : sources) {
    const bool isDefault = source.name == listened;
    std::fprintf(out, "%s %-*s  %s%s\n", isDefault ? "*" : " ", int(width), source.name.c_str(),
                 source.description.c_str(),
                 isDefault ? "  (the default: what the default output plays)" : "");
  }
  if (sources.empty()) std::fprintf(out, "the sound server has no capture sources\n");
  return 0;
}

}  // namespace vortiga
