/*
 * Registers one shared --force flag that writes into the caller's bool, which must therefore
 * outlive parsing.
 */
#include <CLI/CLI.hpp>

#include "host/cli/commands.h"

namespace vortiga {

void AddForceFlag(CLI::App& command, bool& force) {
  command.add_flag("--force", force,
                   "Replace an output file that exists (a device or FIFO is written in place)");
}

}  // namespace vortiga
