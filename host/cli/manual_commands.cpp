// SPDX-License-Identifier: GPL-2.0-or-later
// The hidden `vortiga man` and `vortiga completion SHELL`: the build runs
// them to write vortiga.1 and the completion scripts (host/cli/manual.h).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "host/cli/commands.h"
#include "host/cli/manual.h"
#include "host/host_error.h"

namespace vortiga {

namespace {

int Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    throw RunError("cannot write to standard output");
  }
  return 0;
}

}  // namespace

Command AddManCommand(CLI::App& tool) {
  auto* command = tool.add_subcommand("man", "Write the man page, vortiga(1), in roff.")->group("");
  return {command, [&tool] { return Print(ManPage(tool)); }};
}

Command AddCompletionCommand(CLI::App& tool) {
  auto shell = std::make_shared<std::string>();
  auto* command = tool.add_subcommand("completion", "Write the completion script of a shell.")->group("");
  command->add_option("shell", *shell, "bash, zsh or fish")->required()->check(CLI::IsMember({"bash", "zsh", "fish"}));
  return {command, [&tool, shell] { return Print(Completion(tool, *shell)); }};
}

}  // namespace vortiga
