/*
 * Builds the demo snapshot in memory and writes it to the chosen file.
 */
#include "host/commands.h"
#include "host/demo_snapshot.h"
#include "host/file_io.h"

int RunSnapshot(const SnapshotOptions& options) {
  const auto bytes = DemoSnapshot();
  WriteFileAtomically(options.out, bytes.data(), bytes.size());
  return 0;
}
