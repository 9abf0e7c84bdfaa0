// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/cli/frame_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/io/bounded_read.h"
#include "host/io/file_io.h"
#include "host/io/output_file.h"
#include "host/io/snapshot_file.h"
#include "host/platform/machine_memory.h"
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

// The memory a run holds at its peak: the reference frame, one per thread,
// the starting buffer and the bytes read into it or written out of it.
void CheckFitsMemory(std::size_t words, int threads) {
  const std::uint64_t physical = PhysicalMemoryBytes();
  const double needed = double(words) * 4.0 * (double(threads) + 3.0);
  // Half the machine, so the rest of it goes on working while we draw.
  if (physical > 0 && needed > double(physical) / 2) {
    throw HostError("a frame of " + std::to_string(words) + " words needs about " +
                    std::to_string(std::uint64_t(needed / double(1 << 20))) + " MiB with " +
                    std::to_string(threads) + " thread(s); this machine has " +
                    std::to_string(physical >> 20) + " MiB, and a frame may take half of it");
  }
}

// What a call costs, in points plotted. Each channel draws (count + 9) / 10
// beams, beam k from a bottom corner to column 10k and a row at most
// height - 1 up, one point per step along its longer axis; the traces, the
// rings and the call itself are bounded by a few points per column and row
// beside them. This machine plots a few hundred million points a second,
// so 1e12 points are most of an hour.
double FramePoints(std::int32_t width, std::int32_t height) {
  constexpr double kCall = 64;
  if (width <= 1 || height <= 0) return kCall;  // the module draws nothing and returns at once
  const double count = width / 2, tall = height;
  double beams = 0;
  if (count > 0) {
    const double fan = std::floor((count + 9) / 10);
    const double upright = std::min(fan, std::ceil(tall / 10));  // beams whose longer axis is the height
    beams = 2 * (upright * tall + 10 * ((fan - 1) * fan / 2 - (upright - 1) * upright / 2) + fan);
  }
  return beams + 8 * (double(width) + double(height)) + kCall;
}

constexpr double kMostPoints = 1e12;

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
  // The drawing's cost first: no machine makes such a frame worth its memory.
  const double points = FramePoints(width, height) * double(options.repeat) * double(options.threads + 1);
  if (points > kMostPoints) {
    char estimate[32];
    std::snprintf(estimate, sizeof estimate, "%.1e", points);
    throw HostError("a frame " + std::to_string(width) + " wide and " + std::to_string(height) +
                    " high (with --repeat and --threads) plots about " + estimate +
                    " points, its beams growing with the square of the width; at most 1e12 (most of an "
                    "hour) are drawn");
  }
  CheckFitsMemory(words, options.threads);
  // The snapshot first: a small read that fails fast, before the frame is allocated.
  const HeldSnapshot snapshot = LoadSnapshot(options.snapshot);

  const std::string need = std::to_string(height) + " rows of pitch " + std::to_string(pitch) + " need " +
                           std::to_string(words * 4);
  if (options.in) {
    if (const auto size = RegularFileSize(*options.in); size && *size != words * 4) {
      throw HostError("input frame '" + *options.in + "' holds " + std::to_string(*size) + " bytes; " + need);
    }
  }
  std::vector<std::uint32_t> pixels;
  try {
    pixels.assign(words, 0);
  } catch (const std::bad_alloc&) {
    // The machine's memory, or `ulimit -v`: a failure while running.
    throw RunError("not enough memory for a frame of " + std::to_string(words) + " words (" +
                   std::to_string((words * 4) >> 20) + " MiB)");
  }
  if (options.in) {
    const BoundedBytes read = ReadAtMost(*options.in, "input frame", words * 4);
    if (read.more || read.bytes.size() != words * 4) {
      throw HostError("input frame '" + *options.in + "' holds " + (read.more ? "more than " : "") +
                      std::to_string(read.bytes.size()) + " bytes; " + need);
    }
    pixels = BytesToWords(read.bytes);
  }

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
      ->type_name("FILE")
      ->required();
  command->add_option("--in", options->in, "Buffer before the call: height x pitch words (default: zeros)")
      ->type_name("FILE");
  command->add_option("--out", options->out, "Where to write the buffer after the call")
      ->type_name("FILE")
      ->required();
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
  SetExamples(*command,
              {{"vortiga frame --width 640 --height 480 --snapshot demo.snap --out frame.bin",
                "one frame on a black buffer, its words written to frame.bin"},
               {"vortiga frame --width 640 --height 480 --snapshot s.snap --in before.bin --out after.bin --repeat 100 "
                "--threads 4 --timing",
                "100 frames over a given buffer on 4 threads at once, timed"}});
  return {command, [options] { return RunFrame(*options); }};
}

}  // namespace vortiga
