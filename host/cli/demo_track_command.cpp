// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/demo_track.h"
#include "host/cli/built_in_file_command.h"

namespace vortiga {

Command AddDemoTrackCommand(CLI::App& tool) {
  return AddBuiltInFileCommand(
      tool, {"demo-track", "Write the built-in demo track as a WAV file.", "WAV file to write", DemoWav});
}

}  // namespace vortiga
