// SPDX-License-Identifier: GPL-2.0-or-later
// `vortiga listen [--source NAME]`: the visualization of what the machine
// plays (the monitor of the default output), or of any capture source.
#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "host/cli/commands.h"
#include "host/cli/live_cli.h"
#include "host/live/live.h"

namespace vortiga {

namespace {

struct ListenOptions {
  std::optional<std::string> source;
  LiveCliOptions live;
};

}  // namespace

Command AddListenCommand(CLI::App& tool) {
  auto options = std::make_shared<ListenOptions>();
  auto* listen = tool.add_subcommand(
      "listen",
      "Show what the machine is playing (or any capture source hears) in a window, as it is heard.");
  listen->add_option("--source", options->source,
                     "Capture source to show, as `vortiga sources` names it (default: the monitor of the "
                     "default output)")
      ->type_name("SOURCE");
  AddLiveOptions(*listen, options->live);
  SetExamples(*listen, {{"vortiga listen", "what the machine plays, through the default output's monitor"},
                        {"vortiga listen --source alsa_input.usb-mic.analog-stereo", "a microphone, named as "
                                                                                   "`vortiga sources` lists it"}});
  return {listen, [options] { return ListenTo(options->source, ToLiveOptions(options->live)); }};
}

}  // namespace vortiga
