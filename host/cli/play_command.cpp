// SPDX-License-Identifier: GPL-2.0-or-later
// `vortiga play FILE... | FOLDER`: the files, in order, through the sound
// server, the visualization in a window in step with them (host/live).
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/quiet_decoders.h"
#include "host/cli/commands.h"
#include "host/cli/live_cli.h"
#include "host/live/live.h"

namespace vortiga {

namespace {

// Holds what the command line gave; loop and shuffle are kept beside the shared live options
// because this command adds them itself.
struct PlayOptions {
  std::vector<std::string> files;
  LiveCliOptions live;
  bool loop = false;
  bool shuffle = false;
  bool verbose = false;
};

}  // namespace

Command AddPlayCommand(CLI::App& tool) {
  // The parser writes into this object after the function has returned, so the action below holds
  // a share of it.
  auto options = std::make_shared<PlayOptions>();
  auto* play = tool.add_subcommand(
      "play", "Play sound files, or a folder of them, and show the visualization in a window in step.");
  // Being required, the list has at least one entry by the time the action runs.
  play->add_option("files", options->files, "Sound files, or folders of them, played in order")
      ->type_name("FILE")
      ->required();
  AddLiveOptions(*play, options->live);
  play->add_flag("--loop", options->loop,
                 "Play the list again from the start once it is over (n on the last file goes to the first)");
  play->add_flag("--shuffle", options->shuffle, "Play the files in a random order");
  AddVerboseFlag(*play, options->verbose);
  SetExamples(*play, {{"vortiga play song.flac", "one song in a window sized to the screen's"},
                      {"vortiga play ~/Music/album/ --fullscreen --background keep", "a folder, full screen, every "
                                                                                    "trail kept"}});
  return {play, [options] {
            // The conversion has to wait for the action: at registration the fields still hold
            // their defaults, not what the user typed. Loop and shuffle are set on the result, so
            // they must come after it.
            LiveOptions live = ToLiveOptions(options->live);
            live.loop = options->loop;
            live.shuffle = options->shuffle;
            // Set before PlayFiles, so it already holds when the first file is opened.
            if (options->verbose) LetDecodersSpeak();
            return PlayFiles(options->files, live);
          }};
}

}  // namespace vortiga
