// SPDX-License-Identifier: GPL-2.0-or-later
// The options several commands share, said once.
#include <CLI/CLI.hpp>
#include <algorithm>

#include "core/frame_limits.h"
#include "host/cli/commands.h"
#include "host/host_error.h"
#include "host/platform/module_loader.h"

namespace vortiga {

// Ties command-line options to variables the caller owns, which must therefore outlive parsing.
// Where an option has a default, it is stored in the variable before registration, because
// capture_default_str records the value held at that moment. BackgroundOption and SizeOption then
// turn parsed text into values. SetExamples lays examples out in a command's footer and ExamplesOf
// reads them back, so both depend on the same heading, indent and separator.
void AddModuleOption(CLI::App& command, std::string& module) {
  module = DefaultModulePath();
  command.add_option("--module", module, "Module file")->type_name("FILE")->capture_default_str();
}

void AddForceFlag(CLI::App& command, bool& force) {
  command.add_flag("--force", force,
                   "Replace an output file that exists (a device or FIFO is written in place)");
}

void AddVerboseFlag(CLI::App& command, bool& verbose) {
  command.add_flag("-v,--verbose", verbose,
                   "Show the decoders' own messages (libmpg123's, libavformat's) on stderr, as they write them");
}

void AddBackgroundOption(CLI::App& command, std::string& background, const std::string& description) {
  background = std::string(BackgroundName(kDefaultBackground));
  std::vector<std::string> names;
  for (const BackgroundEntry& entry : kBackgrounds) names.emplace_back(entry.name);
  command.add_option("--background", background, description)->check(CLI::IsMember(names))->capture_default_str();
}

Background BackgroundOption(const std::string& name) {
  // CLI11 lets through only the table's names.
  return ParseBackground(name).value_or(kDefaultBackground);
}

FrameSize SizeOption(const std::string& text, FrameSize smallest) {
  bool outOfRange = false;
  // The flag tells a well-formed size outside the limits from text that is no size, so each gets
  // its own message.
  const auto size = ParseSize(text, smallest, &outOfRange);
  if (size) return *size;
  if (outOfRange) throw HostError("--size " + text + " is out of range: " + SizeRangeText(smallest));
  throw HostError("--size '" + text + "' is not WIDTHxHEIGHT, such as 1280x720");
}

}  // namespace vortiga

namespace vortiga {

namespace {
constexpr char kExamplesHead[] = "Examples:";
constexpr char kIndent[] = "  ";
constexpr char kWhat[] = "  # ";
}  // namespace

void SetExamples(CLI::App& command, const std::vector<Example>& examples) {
  std::string footer = kExamplesHead;
  for (const Example& example : examples) footer += "\n" + (kIndent + example.line) + kWhat + example.what;
  command.footer(footer);
}

std::vector<Example> ExamplesOf(const CLI::App& command) {
  std::vector<Example> examples;
  const std::string footer = command.get_footer();
  if (footer.rfind(kExamplesHead, 0) != 0) return examples;
  std::size_t start = 0;
  while ((start = footer.find('\n', start)) != std::string::npos) {
    // After the last line find returns npos, which min turns into the footer's length.
    const std::size_t end = std::min(footer.find('\n', start + 1), footer.size());
    // sizeof counts the closing NUL, so sizeof kIndent is 3, the same as the newline plus two
    // spaces. In "Examples:\n  a  # b", start is 9 and end is 18: 6 characters from 12 give "a  #
    // b".
    const std::string line = footer.substr(start + 1 + (sizeof kIndent - 1), end - start - sizeof kIndent);
    const std::size_t what = line.find(kWhat);
    if (what != std::string::npos) examples.push_back({line.substr(0, what), line.substr(what + sizeof kWhat - 1)});
    start = end;
  }
  return examples;
}

}  // namespace vortiga
