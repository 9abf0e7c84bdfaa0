// SPDX-License-Identifier: GPL-2.0-or-later
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "host/cli/commands.h"
#include "host/platform/module_loader.h"
#include "host/platform/version_block.h"
#include "host/text.h"

namespace vortiga {

namespace {

struct InfoOptions {
  std::string module;
};

// The module's name and its version texts are its own to choose.
void Line(const std::string& key, const std::string& value) {
  // The space belongs to the value: an empty displayName prints "displayName:" with nothing
  // trailing.
  std::printf("%s:%s%s\n", key.c_str(), value.empty() ? "" : " ", Printable(value).c_str());
}

std::string YesNo(bool value) { return value ? "yes" : "no"; }

int RunInfo(const InfoOptions& options) {
  const LoadedModule module = LoadModule(options.module);
  const ModuleDescriptor* descriptor = module.queryModule();
  // Asked twice only to compare the addresses; the fields below are read through the first
  // pointer.
  const ModuleDescriptor* again = module.queryModule();

  Line("module", options.module);
  Line("queryModuleSameAddress", YesNo(descriptor == again));
  // With no routine found by ordinal the line is left out, so "no" means that two different
  // routines were found.
  if (module.queryModuleByOrdinal != nullptr) {
    Line("queryModuleOrdinal1SameRoutine", YesNo(module.queryModuleByOrdinal == module.queryModule));
  }
  Line("headWord", std::to_string(descriptor->headWord));
  Line("displayName", descriptor->displayName);
  // Counts the bytes before the terminating zero, taken from the raw name rather than from what
  // Printable makes of it: a two-byte UTF-8 letter adds 2.
  Line("displayNameLength", std::to_string(std::char_traits<char>::length(descriptor->displayName)));
  Line("hostBits", std::to_string(descriptor->hostBits));
  // The hook gives nothing back to print, so "called" records just that it returned.
  descriptor->voidHook();
  Line("voidHook", "called");
  Line("successHookA", std::to_string(descriptor->successHookA()));
  Line("successHookB", std::to_string(descriptor->successHookB()));
  // Compares the routines' addresses, not their results: two separate hooks that both return 1
  // still give "no".
  Line("successHooksSameRoutine", YesNo(descriptor->successHookA == descriptor->successHookB));
  for (const auto& [key, value] : ReadVersionBlock(options.module)) Line(key, value);
  return 0;
}

}  // namespace

Command AddInfoCommand(CLI::App& tool) {
  // Shared because parsing happens after this function has returned: the module option writes into
  // this struct, and the lambda's copy of the pointer keeps it alive until the run.
  auto options = std::make_shared<InfoOptions>();
  auto* command = tool.add_subcommand("info", "Describe a module: its descriptor, hooks and version block.");
  AddModuleOption(*command, options->module);
  SetExamples(*command, {{"vortiga info", "the module the tool draws with"},
                         {"vortiga info --module build/win32/Vortiga.svp", "another module file"}});
  return {command, [options] { return RunInfo(*options); }};
}

}  // namespace vortiga
