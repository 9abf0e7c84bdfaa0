// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/demo_snapshot.h"
#include "host/cli/built_in_file_command.h"

namespace vortiga {

Command AddSnapshotCommand(CLI::App& tool) {
  return AddBuiltInFileCommand(tool, {"snapshot", "Write the built-in demo snapshot to a file.",
                                      "Snapshot file to write", DemoSnapshot});
}

}  // namespace vortiga
