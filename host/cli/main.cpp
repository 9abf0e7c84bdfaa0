// SPDX-License-Identifier: GPL-2.0-or-later
// vortiga: our own stand-in for the player. It loads a module file the way
// the player does and drives it: describe it, draw one frame from files,
// draw the built-in snapshot to a picture, or render audio to a video.
//
// Each command registers its own options and holds its Run (commands.h);
// this file is the list of them and the one mapping from what they throw to
// the exit status (exit_status.h).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/cli/commands.h"
#include "host/cli/exit_status.h"
#include "host/host_error.h"
#include "host/platform/interrupt.h"
#include "host/platform/module_loader.h"
#include "host/text.h"

namespace vortiga {

namespace {

// Every subcommand, in the order --help lists them.
// The hidden ones last: they read the others' tables.
constexpr AddCommand kCommands[] = {
    AddInfoCommand,    AddFrameCommand,   AddSnapshotCommand,
#if defined(VORTIGA_HAVE_RENDER)
    AddPictureCommand, AddRenderCommand,  AddDemoTrackCommand,
#endif
#if defined(VORTIGA_HAVE_LIVE)
    AddPlayCommand,    AddListenCommand,  AddSourcesCommand,
#endif
    AddVersionCommand, AddManCommand,     AddCompletionCommand,
};

#if defined(VORTIGA_HAVE_RENDER)
const std::vector<Example> kToolExamples = {
    {"vortiga render song.flac -o song.mp4", "a song to a video, 640x480 at 30 fps, with its sound"},
    {"vortiga render --demo --still 455 -o frame.png", "one frame of the built-in demo track"},
#if defined(VORTIGA_HAVE_LIVE)
    {"vortiga play ~/Music/album/", "a folder played, the visualization in a window in step"},
    {"vortiga listen", "what the machine is playing, as it is heard"},
#endif
    {"vortiga version", "the version and the module's build"},
};
#else
const std::vector<Example> kToolExamples = {
    {"vortiga info", "the module's descriptor and version block"},
    {"vortiga version", "the version and the module's build"},
};
#endif

// Messages hold names (of files, of modules) that may hold anything.
int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "vortiga: %s\n", Printable(message).c_str());
  return status;
}

// "info, frame, snapshot, ...", for a command line that names none of them.
std::string CommandList(const std::vector<Command>& commands) {
  std::string list;
  for (const Command& command : commands) {
    if (command.app->get_group().empty()) continue;  // hidden
    list += (list.empty() ? "" : ", ") + command.app->get_name();
  }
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

// Before anything else runs: a signal in the first milliseconds ends the
// tool with its one line and status 1, as it does later, not by the signal.
// On Linux the launcher (host/platform/launcher_posix.c) held the ending
// signals back while the system loaded the hundred and more libraries of
// ffmpeg, PulseAudio and SDL; the handler lets them through once installed,
// so one sent meanwhile is handled here. An ELF executable's
// pre-initializers run before any library's; elsewhere the first of our own
// constructors.
static void CatchSignalsFirst() { vortiga::CatchSignals(); }
#if defined(__ELF__)
[[gnu::section(".preinit_array"), gnu::used]] static void (*const kCatchSignalsFirst)() = CatchSignalsFirst;
#else
[[gnu::constructor(101)]] static void CatchSignalsAtStart() { CatchSignalsFirst(); }
#endif

int main(int argc, char** argv) {
  using namespace vortiga;
  CLI::App tool{"vortiga: load a Vortiga module file the way the player does, and drive it."};
  tool.require_subcommand(1);
  tool.set_version_flag("--version", [] { return VersionText(DefaultModulePath()); },
                        "Print the version and the module's build, as `vortiga version` does");
  SetExamples(tool, kToolExamples);
  std::vector<Command> commands;
  for (AddCommand add : kCommands) commands.push_back(add(tool));

  try {
    tool.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return tool.exit(e);
  } catch (const CLI::ParseError& e) {
    return Fail(ParseFailure(e, argc, argv, commands), kUsageOrInputError);
  }

  CatchSignals();  // installed already; whatever ends the tool removes its temporaries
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
