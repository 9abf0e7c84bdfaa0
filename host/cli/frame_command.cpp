#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "host/cli/commands.h"
#include "host/host_error.h"
#include "host/io/file_io.h"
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

  const std::vector<std::uint8_t> out = WordsToBytes(drawn.pixels);
  WriteFileAtomically(options.out, out.data(), out.size());
  std::printf("result: %d\n", static_cast<int>(drawn.result));
  return 0;
}

}  // namespace vortiga
