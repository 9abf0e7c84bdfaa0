// The options several commands share, said once.
#include <CLI/CLI.hpp>

#include "host/cli/commands.h"
#include "host/platform/module_loader.h"

namespace vortiga {

void AddModuleOption(CLI::App& command, std::string& module) {
  module = DefaultModulePath();
  command.add_option("--module", module, "Module file")->capture_default_str();
}

void AddForceFlag(CLI::App& command, bool& force) {
  command.add_flag("--force", force,
                   "Replace an output file that exists (a device or FIFO is written in place)");
}

}  // namespace vortiga
