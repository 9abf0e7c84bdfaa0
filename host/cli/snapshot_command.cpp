// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/demo_snapshot.h"
#include "host/cli/built_in_file_command.h"

namespace vortiga {

// Registers `snapshot` through the shared built-in file command, with DemoSnapshot as its content,
// then attaches a usage example to the subcommand that call returns.
Command AddSnapshotCommand(CLI::App& tool) {
  const Command command = AddBuiltInFileCommand(
      tool, {"snapshot", "Write the built-in demo snapshot to a file.", "Snapshot file to write", DemoSnapshot});
  SetExamples(*command.app, {{"vortiga snapshot --out demo.snap", "the 1540-byte snapshot `frame` draws from"}});
  return command;
}

}  // namespace vortiga
