#include "host/cli/frame_command.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/io/file_io.h"
#include "host/io/output_file.h"
#include "host/io/snapshot_file.h"
#include "host/platform/module_loader.h"
#include "host/render/frame_soak.h"

namespace vortiga {

namespace {

// Exactly height x pitch words when both are positive, otherwise none.
std::size_t BufferWords(std::int32_t height, std::int32_t pitch) {
  if (height <= 0 || pitch <= 0) return 0;
  const std::uint64_t words = std::uint64_t(height) * std::uint64_t(pitch);
  if (words > std::numeric_limits<std::size_t>::max() / 4) {
    throw HostError("a frame of " + std::to_string(height) + " rows of pitch " + std::to_string(pitch) +
                    " is too large for this machine");
  }
  return static_cast<std::size_t>(words);
}

}  // namespace

int RunFrame(const FrameOptions& options) {
  const std::int32_t width = options.width;
  const std::int32_t height = options.height;
  const std::int32_t pitch = options.pitch.value_or(width > 0 ? width : 0);
  if (width > 0 && pitch < width) {
    throw HostError("pitch " + std::to_string(pitch) + " is below width " + std::to_string(width));
  }
  const std::size_t words = BufferWords(height, pitch);
  OutputRules rules{options.force, {{"snapshot", options.snapshot}, {"module", options.module}}};
  if (options.in) rules.inputs.push_back({"input frame", *options.in});
  const OutputTarget out = CheckOutputFile(options.out, rules);

  std::vector<std::uint32_t> pixels;
  try {
    pixels.assign(words, 0);
  } catch (const std::bad_alloc&) {
    throw HostError("cannot allocate a frame of " + std::to_string(words) + " words");
  }
  if (options.in) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(*options.in, "input frame");
    if (bytes.size() != words * 4) {
      throw HostError("input frame '" + *options.in + "' holds " + std::to_string(bytes.size()) + " bytes; " +
                      std::to_string(height) + " rows of pitch " + std::to_string(pitch) + " need " +
                      std::to_string(words * 4));
    }
    pixels = BytesToWords(bytes);
  }

  const HeldSnapshot snapshot = LoadSnapshot(options.snapshot);

  const LoadedModule module = LoadModule(options.module);
  const FrameSoak soak{
      module.queryModule()->drawFrame, width, height, pitch, options.repeat, options.threads};
  const SoakResult drawn = RunFrameSoak(soak, pixels, snapshot);
  if (options.timing) {
    const double frames = double(options.repeat) * double(options.threads);
    std::fprintf(stderr, "vortiga: frames %.0f threads %d seconds %.6f us-per-frame %.3f\n", frames,
                 options.threads, drawn.seconds, drawn.seconds * 1e6 / frames);
  }

  WriteOutput(out, WordsToBytes(drawn.pixels));
  std::printf("result: %d\n", static_cast<int>(drawn.result));
  return 0;
}

}  // namespace vortiga

namespace vortiga {

Command AddFrameCommand(CLI::App& tool) {
  auto options = std::make_shared<FrameOptions>();
  auto* command = tool.add_subcommand(
      "frame", "Make one DrawFrame call on a buffer of little-endian 32-bit words read from a file.");
  AddModuleOption(*command, options->module);
  command->add_option("--width", options->width, "Frame width; may be 0 or negative")->required();
  command->add_option("--height", options->height, "Frame height; may be 0 or negative")->required();
  command->add_option("--pitch", options->pitch, "Row pitch in pixels (default: width if positive, else 0)");
  command->add_option("--snapshot", options->snapshot, "Audio snapshot file, at least 1296 bytes")
      ->required();
  command->add_option("--in", options->in, "Buffer before the call: height x pitch words (default: zeros)");
  command->add_option("--out", options->out, "Where to write the buffer after the call")->required();
  command->add_option("--repeat", options->repeat, "Frames to draw, one over the other")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000000000));
  command
      ->add_option("--threads", options->threads,
                   "Threads drawing at once, each into its own copy of the buffer and snapshot; each "
                   "result must match a single-threaded run")
      ->capture_default_str()
      ->check(CLI::Range(1, 256));
  command->add_flag("--timing", options->timing, "Print the drawing's wall time on stderr");
  AddForceFlag(*command, options->force);
  return {command, [options] { return RunFrame(*options); }};
}

}  // namespace vortiga
