#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "host/audio/demo_snapshot.h"
#include "host/cli/commands.h"
#include "host/io/file_io.h"

namespace vortiga {

namespace {

struct SnapshotOptions {
  std::string out;
};

int RunSnapshot(const SnapshotOptions& options) {
  const auto bytes = DemoSnapshot();
  WriteFileAtomically(options.out, bytes.data(), bytes.size());
  return 0;
}

}  // namespace

Command AddSnapshotCommand(CLI::App& tool) {
  auto options = std::make_shared<SnapshotOptions>();
  auto* command = tool.add_subcommand("snapshot", "Write the built-in demo snapshot to a file.");
  command->add_option("--out", options->out, "Snapshot file to write")->required();
  return {command, [options] { return RunSnapshot(*options); }};
}

}  // namespace vortiga
