// SPDX-License-Identifier: GPL-2.0-or-later
// host/cli: a command that writes one of the tool's built-in files (the demo
// snapshot, the demo track) to --out, under the output rules.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/cli/commands.h"

namespace vortiga {

struct BuiltInFile {
  std::string command;      // its name on the command line
  std::string description;  // its line in --help
  std::string outHelp;      // what --out names
  std::function<std::vector<std::uint8_t>()> bytes;
};

Command AddBuiltInFileCommand(CLI::App& tool, BuiltInFile file);

}  // namespace vortiga
