// SPDX-License-Identifier: GPL-2.0-or-later
// host/cli: the tool's commands and options read back out of CLI11's own
// tables, for the man page and the shell completions, so what they say is
// what --help says and what the parser takes.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace vortiga {

// What a shell may offer for an option's value.
enum class ValueKind {
  None,     // a flag: no value
  Choices,  // one of a fixed set (a CLI::IsMember check)
  Sources,  // a capture source, as `vortiga sources` lists them now
  File,     // a path (the option's type name is FILE)
  Text,     // anything else: a number, a size, a time
};

struct OptionEntry {
  std::vector<std::string> shortNames;  // "o", without the dash
  std::vector<std::string> longNames;   // "out", without the dashes
  std::string positional;               // "audio", for an argument that is no option
  std::string typeName;                 // "FILE", "INT", "TEXT", without the choices
  std::string description;
  std::string defaultValue;
  bool required = false;
  ValueKind kind = ValueKind::None;
  std::vector<std::string> choices;
};

struct CommandEntry {
  std::string name;
  std::string description;
  std::vector<OptionEntry> options;  // as --help lists them, the positional arguments last
};

// The commands --help lists, in its order; the hidden ones (the man page's
// and the completions' own) are left out.
std::vector<CommandEntry> VisibleCommands(const CLI::App& tool);
// The options of the tool itself (--help, --version).
std::vector<OptionEntry> ToolOptions(const CLI::App& tool);

// "-o, --out", "--demo" or "audio".
std::string OptionLabel(const OptionEntry& option);

}  // namespace vortiga
