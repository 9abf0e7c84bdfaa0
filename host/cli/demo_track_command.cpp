#include "host/audio/demo_track.h"
#include "host/cli/commands.h"
#include "host/io/temporary_output.h"

namespace vortiga {

int RunDemoTrack(const DemoTrackOptions& options) {
  TemporaryOutput output;
  PrepareTemporaryFile(output, options.out);
  WriteDemoWav(output.temporary);
  CommitOutput(output);
  return 0;
}

}  // namespace vortiga
