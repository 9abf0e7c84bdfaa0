/*
 * Prepares a temporary output for the requested path, writes the demo WAV, then commits it.
 */
#include "host/audio/demo_track.h"
#include "host/commands.h"
#include "host/temporary_output.h"

int RunDemoTrack(const DemoTrackOptions& options) {
  TemporaryOutput output;
  PrepareTemporaryFile(output, options.out);
  WriteDemoWav(output.temporary);
  CommitOutput(output);
  return 0;
}
