#include <vector>

#include "host/audio/demo_snapshot.h"
#include "host/cli/commands.h"
#include "host/host_error.h"
#include "host/io/png_file.h"
#include "host/io/snapshot_file.h"
#include "host/platform/module_loader.h"

namespace vortiga {

int RunPicture(const PictureOptions& options) {
  if (options.width <= 0 || options.height <= 0 || options.width > 16384 || options.height > 16384) {
    throw HostError("a picture needs a width and height between 1 and 16384");
  }
  const HeldSnapshot snapshot =
      options.snapshot ? LoadSnapshot(*options.snapshot) : HoldSnapshot(DemoSnapshot());

  const LoadedModule module = LoadModule(options.module);
  std::vector<std::uint32_t> pixels(std::size_t(options.width) * std::size_t(options.height), 0);
  module.queryModule()->drawFrame(pixels.data(), options.width, options.height, options.width,
                                  snapshot.record());
  WritePng(options.out, pixels, options.width, options.height, options.width);
  return 0;
}

}  // namespace vortiga
