// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/cli/cli_tables.h"

#include <CLI/CLI.hpp>

namespace vortiga {

namespace {

// CLI11 writes a set of choices into the type name as ":{a,b,c}".
std::vector<std::string> ChoicesIn(const std::string& fullTypeName) {
  std::vector<std::string> choices;
  const std::size_t open = fullTypeName.find(":{");
  const std::size_t close = fullTypeName.find('}', open);
  if (open == std::string::npos || close == std::string::npos) return choices;
  std::string item;
  // Runs up to and including the closing brace, which ends the last item as a comma ends the
  // others. For "TEXT:{16,24}" open is 4 and close is 11: the scan starts at 6, the comma at 8
  // stores "16" and the brace stores "24".
  for (std::size_t i = open + 2; i <= close; ++i) {
    if (fullTypeName[i] == ',' || i == close) {
      choices.push_back(item);
      item.clear();
    } else {
      item += fullTypeName[i];
    }
  }
  return choices;
}

OptionEntry Entry(const CLI::Option& option) {
  OptionEntry entry;
  entry.shortNames = option.get_snames();
  entry.longNames = option.get_lnames();
  // An option that has dashed names as well as a position counts as named. The rest of the code
  // tells the two sorts apart by whether positional is empty.
  if (option.get_positional() && entry.shortNames.empty() && entry.longNames.empty()) {
    entry.positional = option.get_name(true, true);
  }
  entry.description = option.get_description();
  entry.defaultValue = option.get_default_str();
  entry.required = option.get_required();
  // Returns before the type is read, so a flag keeps ValueKind::None and an empty type name.
  if (option.get_expected_max() == 0) return entry;  // a flag
  const std::string full = option.get_type_name();
  entry.typeName = full.substr(0, full.find(':'));
  entry.choices = ChoicesIn(full);
  // The choices are tested first, so a fixed set wins over whatever the type name says.
  entry.kind = !entry.choices.empty()     ? ValueKind::Choices
               : entry.typeName == "FILE" ? ValueKind::File
               : entry.typeName == "SOURCE" ? ValueKind::Sources
                                            : ValueKind::Text;
  return entry;
}

// Collects the two sorts apart, so that positional arguments end up last while both keep the order
// in which CLI11 holds them.
std::vector<OptionEntry> Entries(const CLI::App& app) {
  std::vector<OptionEntry> named, positional;
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_group().empty()) continue;  // hidden
    OptionEntry entry = Entry(*option);
    (entry.positional.empty() ? named : positional).push_back(std::move(entry));
  }
  named.insert(named.end(), positional.begin(), positional.end());
  return named;
}

}  // namespace

std::vector<CommandEntry> VisibleCommands(const CLI::App& tool) {
  std::vector<CommandEntry> commands;
  // Given a filter, CLI11 goes through the registered subcommands; without one it would return
  // those parsed from the command line. An empty group marks a hidden command.
  for (const CLI::App* command : tool.get_subcommands([](const CLI::App* app) { return !app->get_group().empty(); })) {
    commands.push_back({command->get_name(), command->get_description(), Entries(*command)});
  }
  return commands;
}

std::vector<OptionEntry> ToolOptions(const CLI::App& tool) { return Entries(tool); }

std::string OptionLabel(const OptionEntry& option) {
  if (!option.positional.empty()) return option.positional;
  std::string label;
  // The separator depends on whether the label is still empty, so "o" and "out" give "-o, --out",
  // and "out" alone gives "--out".
  for (const std::string& name : option.shortNames) label += (label.empty() ? "-" : ", -") + name;
  for (const std::string& name : option.longNames) label += (label.empty() ? "--" : ", --") + name;
  return label;
}

}  // namespace vortiga
