#include "host/audio/demo_snapshot.h"
#include "host/cli/commands.h"
#include "host/io/file_io.h"

namespace vortiga {

int RunSnapshot(const SnapshotOptions& options) {
  const auto bytes = DemoSnapshot();
  WriteFileAtomically(options.out, bytes.data(), bytes.size());
  return 0;
}

}  // namespace vortiga
