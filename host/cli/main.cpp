// SPDX-License-Identifier: GPL-2.0-or-later
// vortiga: our own stand-in for the player. It loads a module file the way
// the player does and drives it: describe it, draw one frame from files,
// draw the built-in snapshot to a picture, or render audio to a video.
//
// Each command registers its own options and holds its Run (commands.h);
// this file is the list of them and the one mapping from what they throw to
// the exit status.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/cli/commands.h"
#include "host/host_error.h"
#include "host/platform/interrupt.h"

namespace vortiga {

namespace {

// Every subcommand, in the order --help lists them.
constexpr AddCommand kCommands[] = {
    AddInfoCommand,    AddFrameCommand,  AddSnapshotCommand,
#if defined(VORTIGA_HAVE_RENDER)
    AddPictureCommand, AddRenderCommand, AddDemoTrackCommand,
#endif
#if defined(VORTIGA_HAVE_LIVE)
    AddPlayCommand,    AddListenCommand, AddSourcesCommand,
#endif
};

constexpr int kUsageOrInputError = 2;
constexpr int kRunFailure = 1;

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "vortiga: %s\n", message.c_str());
  return status;
}

// "info, frame, snapshot, ...", for a command line that names none of them.
std::string CommandList(const std::vector<Command>& commands) {
  std::string list;
  for (const Command& command : commands) list += (list.empty() ? "" : ", ") + command.app->get_name();
  return list;
}

// CLI11 says only that a subcommand is required, whether none was given or
// an unknown one.
std::string ParseFailure(const CLI::ParseError& e, int argc, char** argv,
                         const std::vector<Command>& commands) {
  const bool named = std::any_of(commands.begin(), commands.end(),
                                 [](const Command& command) { return bool(*command.app); });
  if (named) return e.what();
  if (argc > 1 && argv[1][0] != '-') {
    return "unknown command '" + std::string(argv[1]) + "'; the commands are " + CommandList(commands);
  }
  if (argc == 1) return "no command given; the commands are " + CommandList(commands) + " (see --help)";
  return e.what();
}

}  // namespace

}  // namespace vortiga

int main(int argc, char** argv) {
  using namespace vortiga;
  CLI::App tool{"vortiga: load a Vortiga module file the way the player does, and drive it."};
  tool.require_subcommand(1);
  std::vector<Command> commands;
  for (AddCommand add : kCommands) commands.push_back(add(tool));

  try {
    tool.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return tool.exit(e);
  } catch (const CLI::ParseError& e) {
    return Fail(ParseFailure(e, argc, argv, commands), kUsageOrInputError);
  }

  CatchSignals();  // whatever ends the tool removes its temporaries
  std::string running;
  try {
    for (const Command& command : commands) {
      running = command.app->get_name();
      if (*command.app) return command.run();
    }
  } catch (const RunError& e) {
    return Fail(e.what(), kRunFailure);
  } catch (const std::bad_alloc&) {  // the machine's memory or `ulimit -v`: a failure while running
    return Fail("not enough memory for '" + running + "'; an allocation was refused", kRunFailure);
  } catch (const std::invalid_argument& e) {  // a value of the input the core refuses (a sample rate)
    return Fail(e.what(), kUsageOrInputError);
  } catch (const std::logic_error& e) {  // our own parts broke a promise: not the user's doing
    return Fail(std::string("internal error in '") + running + "': " + e.what(), kRunFailure);
  } catch (const std::exception& e) {  // HostError, AudioError
    return Fail(e.what(), kUsageOrInputError);
  }
  return Fail("no subcommand given; see --help", kUsageOrInputError);
}
