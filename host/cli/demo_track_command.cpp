// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/demo_track.h"
#include "host/cli/built_in_file_command.h"

namespace vortiga {

// Registration and the run both come from AddBuiltInFileCommand, which is handed DemoWav; only the
// examples are added here, through the App pointer in its result.
Command AddDemoTrackCommand(CLI::App& tool) {
  const Command command = AddBuiltInFileCommand(
      tool, {"demo-track", "Write the built-in demo track as a WAV file.", "WAV file to write", DemoWav});
  SetExamples(*command.app, {{"vortiga demo-track --out demo.wav", "the 20 s track `render --demo` draws"}});
  return command;
}

}  // namespace vortiga
