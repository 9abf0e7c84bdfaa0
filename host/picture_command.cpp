/*
 * Draws one picture and saves it as a PNG. The size is checked first, then the snapshot bytes come
 * from the named file or the demo, move into word storage and go to the loaded module's drawFrame,
 * whose pixels WritePng saves.
 */
#include <cstring>
#include <vector>

#include "host/commands.h"
#include "host/demo_snapshot.h"
#include "host/file_io.h"
#include "host/host_error.h"
#include "host/module_loader.h"
#include "host/png_file.h"

int RunPicture(const PictureOptions& options) {
  if (options.width <= 0 || options.height <= 0 || options.width > 16384 || options.height > 16384) {
    throw HostError("a picture needs a width and height between 1 and 16384");
  }
  const std::vector<std::uint8_t> bytes =
      options.snapshot ? ReadWholeFile(*options.snapshot, "snapshot") : DemoSnapshot();
  if (bytes.size() < kAudioSnapshotMinBytes) {
    throw HostError("snapshot '" + *options.snapshot + "' holds " + std::to_string(bytes.size()) +
                    " bytes; at least " + std::to_string(kAudioSnapshotMinBytes) + " are needed");
  }
  // Rounds up to whole words: 10 bytes take 3 words, and the last 2 bytes stay zero. Word storage
  // also gives the later cast to AudioSnapshot a 4-byte aligned start.
  std::vector<std::uint32_t> snapshot((bytes.size() + 3) / 4);
  std::memcpy(snapshot.data(), bytes.data(), bytes.size());

  const LoadedModule module = LoadModule(options.module);
  std::vector<std::uint32_t> pixels(std::size_t(options.width) * std::size_t(options.height), 0);
  module.queryModule()->drawFrame(pixels.data(), options.width, options.height, options.width,
                                  reinterpret_cast<const AudioSnapshot*>(snapshot.data()));
  WritePng(options.out, pixels, options.width, options.height, options.width);
  return 0;
}
