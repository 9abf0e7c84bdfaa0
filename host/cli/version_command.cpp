// SPDX-License-Identifier: GPL-2.0-or-later
// `vortiga version` and `vortiga --version`: the tool's own version, then
// the build of the module it draws with by default: the display name its
// descriptor gives and the file version its version block carries. An ELF
// module has no version block, so the native tool reads the one of the
// Vortiga.svp installed beside its Vortiga.so. A module that does not load
// is said in its line; the version itself is always printed.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "host/cli/commands.h"
#include "host/io/pe_version.h"
#include "host/platform/module_loader.h"
#include "host/text.h"

namespace vortiga {

namespace {

// The file whose version block tells the module's build: the module itself
// when it is a Windows DLL, else the DLL of the same build beside it.
std::string VersionBlockFile(const std::string& module) {
  if (FileVersionOf(module)) return module;
  return (std::filesystem::path(module).parent_path() / "Vortiga.svp").string();
}

}  // namespace

std::string VersionText(const std::string& module) {
  // The names are the user's and the module's to choose: shown escaped.
  std::string text = "vortiga " VORTIGA_VERSION "\nmodule: " + Printable(module) + "\n";
  try {
    const LoadedModule loaded = LoadModule(module);
    text += "displayName: " + Printable(loaded.queryModule()->displayName) + "\n";
  } catch (const std::exception& e) {
    text += "displayName: unknown: " + Printable(e.what()) + "\n";
  }
  const std::string block = VersionBlockFile(module);
  if (const auto version = FileVersionOf(block)) {
    text += "fileVersion: " + Printable(*version) + " (" + Printable(block) + ")";
  } else {
    text += "fileVersion: unknown: no version block in " + Printable(block);
  }
  return text;
}

Command AddVersionCommand(CLI::App& tool) {
  auto module = std::make_shared<std::string>();
  auto* command = tool.add_subcommand("version", "Print the tool's version and the module's build.");
  AddModuleOption(*command, *module);
  SetExamples(*command, {{"vortiga version", "the version, the module's display name and file version"},
                         {"vortiga --version", "the same"}});
  return {command, [module] {
            std::printf("%s\n", VersionText(*module).c_str());
            return 0;
          }};
}

}  // namespace vortiga
