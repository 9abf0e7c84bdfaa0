// SPDX-License-Identifier: GPL-2.0-or-later
#include <CLI/CLI.hpp>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/demo_snapshot.h"
#include "host/cli/commands.h"
#include "host/host_error.h"
#include "host/io/output_file.h"
#include "host/io/png_file.h"
#include "host/io/snapshot_file.h"
#include "host/platform/module_loader.h"

namespace vortiga {

namespace {

constexpr std::int32_t kLargestSide = 16384;  // for the check, its message and --help

// The initial values are the defaults --help shows, since capture_default_str reads them at
// registration.
struct PictureOptions {
  std::string module;
  std::int32_t width = 640;
  std::int32_t height = 480;
  // Left unset, the picture is drawn from the demo snapshot.
  std::optional<std::string> snapshot;
  std::string out;
  bool force = false;
};

// Sizes, output path and snapshot are dealt with before the module is loaded and the pixels are
// allocated, so a mistyped option fails early.
int RunPicture(const PictureOptions& options) {
  // The bound also keeps the products below small: 16384 x 16384 is 268435456 words, or 1024 MiB
  // of pixels.
  if (options.width <= 0 || options.height <= 0 || options.width > kLargestSide ||
      options.height > kLargestSide) {
    throw HostError("a picture needs a width and height between 1 and " + std::to_string(kLargestSide));
  }
  // The files the picture is made from go to the output check with a label each; the snapshot
  // joins them only when one was named.
  OutputRules rules{options.force, {{"module", options.module}}};
  if (options.snapshot) rules.inputs.push_back({"snapshot", *options.snapshot});
  const OutputTarget out = CheckOutputFile(options.out, rules);
  const HeldSnapshot snapshot =
      options.snapshot ? LoadSnapshot(*options.snapshot) : HoldSnapshot(DemoSnapshot());

  const LoadedModule module = LoadModule(options.module);
  const std::size_t words = std::size_t(options.width) * std::size_t(options.height);
  // Declared outside the try so that the PNG outlives the pixels, which are freed before the file
  // is written.
  std::vector<std::uint8_t> png;
  try {
    std::vector<std::uint32_t> pixels(words, 0);
    // The width is passed twice because the rows lie end to end: the vector holds exactly width x
    // height words, with no padding.
    module.queryModule()->drawFrame(pixels.data(), options.width, options.height, options.width,
                                    snapshot.record());
    png = EncodePng(pixels, options.width, options.height, options.width);
  } catch (const std::bad_alloc&) {  // the machine's memory, or `ulimit -v`
    // The shift rounds down to whole MiB: 1920x1080 is 8294400 bytes and reads as 7 MiB.
    throw RunError("not enough memory for a " + std::to_string(options.width) + "x" +
                   std::to_string(options.height) + " picture: its pixels alone take " +
                   std::to_string((words * 4) >> 20) + " MiB");
  }
  // Reached only with a complete PNG in memory, so a failed draw or encode never gets as far as
  // writing.
  WriteOutput(out, png);
  return 0;
}

}  // namespace

Command AddPictureCommand(CLI::App& tool) {
  // CLI11 keeps references to these fields and fills them while parsing, after this function has
  // returned. The shared pointer held by the returned action keeps them alive until then.
  auto options = std::make_shared<PictureOptions>();
  auto* command = tool.add_subcommand(
      "picture", "Draw one frame on a black buffer and save it as PNG, each word read as 0x00RRGGBB.");
  AddModuleOption(*command, options->module);
  const std::string range = ", 1 to " + std::to_string(kLargestSide);
  command->add_option("--width", options->width, "Width in pixels" + range)->capture_default_str();
  command->add_option("--height", options->height, "Height in pixels" + range)->capture_default_str();
  command->add_option("--snapshot", options->snapshot, "Audio snapshot file (default: the built-in one)")
      ->type_name("FILE");
  command->add_option("--out", options->out, "PNG file to write")->type_name("FILE")->required();
  AddForceFlag(*command, options->force);
  SetExamples(*command, {{"vortiga picture --out demo.png", "the built-in snapshot drawn at 640x480"},
                         {"vortiga picture --snapshot s.snap --width 1920 --height 1080 --out s.png",
                          "a snapshot of your own, full HD"}});
  return {command, [options] { return RunPicture(*options); }};
}

}  // namespace vortiga
