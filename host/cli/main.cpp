// vortiga: our own stand-in for the player. It loads a module file the way
// the player does and drives it: describe it, draw one frame from files,
// draw the built-in snapshot to a picture, or render audio to a video.
//
// Each command registers its own options and holds its Run (commands.h);
// this file is the list of them and the one mapping from what they throw to
// the exit status.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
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
    return Fail(e.what(), kUsageOrInputError);
  }

  CatchSignals();  // whatever ends the tool removes its temporaries
  try {
    for (const Command& command : commands) {
      if (*command.app) return command.run();
    }
  } catch (const RunError& e) {
    return Fail(e.what(), kRunFailure);
  } catch (const std::exception& e) {  // HostError, AudioError and the rare std::bad_alloc alike
    return Fail(e.what(), kUsageOrInputError);
  }
  return Fail("no subcommand given; see --help", kUsageOrInputError);
}
