// SPDX-License-Identifier: GPL-2.0-or-later
// host/cli: the subcommands of `vortiga`, each in a file of its own that
// registers its options and holds its Run. A command's Run throws HostError
// (or AudioError) for bad usage or input and RunError for a failure while
// running; main maps them to exit statuses and returns what Run returns
// otherwise. This is the only folder that includes CLI11.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

// -v, --verbose, on the commands that decode sound files: the decoders' own
// messages shown (host/audio/quiet_decoders.h).
void AddVerboseFlag(CLI::App& command, bool& verbose);

// --background, checked against the backgrounds' table, the default its own.
void AddBackgroundOption(CLI::App& command, std::string& background, const std::string& description);
Background BackgroundOption(const std::string& name);
// A --size WIDTHxHEIGHT from `smallest` to the largest frame. Throws HostError.
FrameSize SizeOption(const std::string& text, FrameSize smallest);
// A command line a person might type, and what it does.
struct Example {
  std::string line;
  std::string what;
};
// The examples at the foot of a command's --help, one "  LINE  # WHAT" a
// line under "Examples:", the form the man page reads them back in.
void SetExamples(CLI::App& command, const std::vector<Example>& examples);
std::vector<Example> ExamplesOf(const CLI::App& command);

// "vortiga 1.0.0.1", then the module's path, display name and file version.
std::string VersionText(const std::string& module);

Command AddInfoCommand(CLI::App& tool);
Command AddVersionCommand(CLI::App& tool);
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
// Hidden, for the build: the man page and the shell completions, written
// from the tool's own option tables (host/cli/manual.h).
Command AddManCommand(CLI::App& tool);
Command AddCompletionCommand(CLI::App& tool);

}  // namespace vortiga
