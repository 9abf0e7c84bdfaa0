// host: the `render` and `demo-track` subcommands' options, kept apart from
// main so the tool's other subcommands stay short.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "host/cli/commands.h"

namespace vortiga {

CLI::App* AddRenderCommand(CLI::App& app, RenderOptions& options, const std::string& defaultModule);
CLI::App* AddDemoTrackCommand(CLI::App& app, DemoTrackOptions& options);

}  // namespace vortiga
