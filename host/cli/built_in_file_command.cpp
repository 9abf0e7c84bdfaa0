// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/cli/built_in_file_command.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "host/io/output_file.h"

namespace vortiga {

namespace {

// Registers a subcommand that writes one built-in file to the path given with --out. CLI11 fills
// the bound fields while parsing, after the Add function has returned, so the options live in a
// shared_ptr that the run closure also holds.
struct BuiltInFileOptions {
  BuiltInFile file;
  std::string out;
  bool force = false;
};

int RunBuiltInFile(const BuiltInFileOptions& options) {
  // The target is checked before bytes() is called, so a refused path costs no work on the
  // contents.
  const OutputTarget out = CheckOutputFile(options.out, {options.force, {}});
  WriteOutput(out, options.file.bytes());
  return 0;
}

}  // namespace

Command AddBuiltInFileCommand(CLI::App& tool, BuiltInFile file) {
  auto options = std::make_shared<BuiltInFileOptions>();
  options->file = std::move(file);
  auto* command = tool.add_subcommand(options->file.command, options->file.description);
  command->add_option("--out", options->out, options->file.outHelp)->type_name("FILE")->required();
  AddForceFlag(*command, options->force);
  return {command, [options] { return RunBuiltInFile(*options); }};
}

}  // namespace vortiga
