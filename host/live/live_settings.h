// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: what `play` and `listen` remember between runs, in one small
// file, $XDG_CONFIG_HOME/vortiga/player.conf (~/.config/vortiga/ when
// XDG_CONFIG_HOME is not set): the volume, the background, the window's
// size, the source listened to and the offset. Options given on the command
// line win over it. Portable.
//
//   # Vortiga's live window: remembered between runs; options given win.
//   volume=80
//   background=keep
//   size=960x540
//   source=alsa_output.pci.monitor
//   offset=120
//
// Every key is optional; an unknown key is passed over (a later version's),
// but a line that is not `key=value`, or a value out of its range, makes the
// file damaged: it is then told in one line and ignored, never a failure.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/background.h"
#include "core/frame_pipeline.h"

namespace vortiga {

struct LiveSettings {
  std::optional<int> volume;  // percent, 0 to 100
  std::optional<Background> background;
  std::optional<FrameSize> size;  // the window's, in points
  std::optional<std::string> source;
  std::optional<double> offsetMs;  // -10000 to 10000
};

struct ParsedSettings {
  LiveSettings settings;
  std::string damage;  // empty when the text was sound: else where and why ("line 3: ...")
};

ParsedSettings ParseLiveSettings(std::string_view text);
std::string FormatLiveSettings(const LiveSettings& settings);

// The settings file's path for this environment (`getenv` the lookup, for tests).
std::filesystem::path LiveSettingsPath(const std::function<const char*(const char*)>& getenv);

// The settings remembered at `path`: none when there is no file; when it is
// damaged or unreadable, `say` is told in one line and none are used.
LiveSettings LoadLiveSettings(const std::filesystem::path& path, const std::function<void(const std::string&)>& say);

// Writes the settings to `path` (its folder made as needed) through a file
// beside it renamed over it, so a reader never sees half of it; a failure
// is told to `say` in one line.
void SaveLiveSettings(const std::filesystem::path& path, const LiveSettings& settings,
                      const std::function<void(const std::string&)>& say);

}  // namespace vortiga
