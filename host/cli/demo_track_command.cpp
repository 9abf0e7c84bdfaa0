#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "host/audio/demo_track.h"
#include "host/cli/commands.h"
#include "host/io/output_file.h"

namespace vortiga {

namespace {

struct DemoTrackOptions {
  std::string out;
  bool force = false;
};

int RunDemoTrack(const DemoTrackOptions& options) {
  const OutputTarget out = CheckOutputFile(options.out, {options.force, {}});
  WriteOutput(out, DemoWav());
  return 0;
}

}  // namespace

Command AddDemoTrackCommand(CLI::App& tool) {
  auto options = std::make_shared<DemoTrackOptions>();
  auto* command = tool.add_subcommand("demo-track", "Write the built-in demo track as a WAV file.");
  command->add_option("--out", options->out, "WAV file to write")->required();
  AddForceFlag(*command, options->force);
  return {command, [options] { return RunDemoTrack(*options); }};
}

}  // namespace vortiga
