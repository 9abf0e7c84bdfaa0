#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "host/audio/demo_snapshot.h"
#include "host/cli/commands.h"
#include "host/io/output_file.h"

namespace vortiga {

namespace {

struct SnapshotOptions {
  std::string out;
  bool force = false;
};

int RunSnapshot(const SnapshotOptions& options) {
  const OutputTarget out = CheckOutputFile(options.out, {options.force, {}});
  WriteOutput(out, DemoSnapshot());
  return 0;
}

}  // namespace

Command AddSnapshotCommand(CLI::App& tool) {
  auto options = std::make_shared<SnapshotOptions>();
  auto* command = tool.add_subcommand("snapshot", "Write the built-in demo snapshot to a file.");
  command->add_option("--out", options->out, "Snapshot file to write")->required();
  AddForceFlag(*command, options->force);
  return {command, [options] { return RunSnapshot(*options); }};
}

}  // namespace vortiga
