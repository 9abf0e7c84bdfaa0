// SPDX-License-Identifier: GPL-2.0-or-later
// `vortiga sources`: the capture sources `listen --source` takes, the one it
// shows by default marked.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "host/cli/commands.h"
#include "host/live/live.h"

namespace vortiga {

Command AddSourcesCommand(CLI::App& tool) {
  auto* sources = tool.add_subcommand(
      "sources", "List the sound server's capture sources; * marks the one `listen` shows by default.");
  SetExamples(*sources, {{"vortiga sources", "the names `listen --source` takes"}});
  return {sources, [] { return PrintSources(stdout); }};
}

}  // namespace vortiga
