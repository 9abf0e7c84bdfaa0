// SPDX-License-Identifier: GPL-2.0-or-later
// host/cli: the subcommands of `vortiga`, each in a file of its own that
// registers its options and holds its Run. A command's Run throws HostError
// (or AudioError) for bad usage or input and RunError for a failure while
// running; main maps them to exit statuses and returns what Run returns
// otherwise. This is the only folder that includes CLI11.
#pragma once

#include <functional>
#include <string>

#include "core/background.h"
#include "core/frame_pipeline.h"

namespace CLI {
class App;
}

namespace vortiga {

// A subcommand as registered: chosen when its App was parsed, run with the
// options its Add function bound to storage of its own.
struct Command {
  CLI::App* app = nullptr;
  std::function<int()> run;
};
using AddCommand = Command (*)(CLI::App& tool);

// --module, the module file, by default the one beside the tool.
void AddModuleOption(CLI::App& command, std::string& module);
// --force, the same on every command that writes: an existing output file
// may be replaced.
void AddForceFlag(CLI::App& command, bool& force);

// --background, checked against the backgrounds' table, the default its own.
void AddBackgroundOption(CLI::App& command, std::string& background, const std::string& description);
Background BackgroundOption(const std::string& name);
// A --size WIDTHxHEIGHT from `smallest` to the largest frame. Throws HostError.
FrameSize SizeOption(const std::string& text, FrameSize smallest);

Command AddInfoCommand(CLI::App& tool);
Command AddFrameCommand(CLI::App& tool);
Command AddSnapshotCommand(CLI::App& tool);
// Native only: PNG, libsndfile and the ffmpeg program.
Command AddPictureCommand(CLI::App& tool);
Command AddRenderCommand(CLI::App& tool);
Command AddDemoTrackCommand(CLI::App& tool);
// Native only: the live window (SDL2) and the sound server (libpulse).
Command AddPlayCommand(CLI::App& tool);
Command AddListenCommand(CLI::App& tool);
Command AddSourcesCommand(CLI::App& tool);

}  // namespace vortiga
