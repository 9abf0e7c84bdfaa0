// SPDX-License-Identifier: GPL-2.0-or-later
// obs: VORTIGA_FRAME_LOG=FILE, for the tests: one line for each frame a
// Vortiga source draws, naming the sound it shows, so the picture read back
// from OBS's output can be checked against `vortiga render` of the same
// samples, and its timing against the sound OBS outputs.
//
//   # video_ns first first_ns late width height snapshot source
//   123456789 4800 122456789 0 320 240 00a1...(1540 bytes in hex) Vortiga
//
// `video_ns` is the video frame's time on OBS's clock, `first` the frame's
// first sample on the source's timeline (-1 for the frame of silence with no
// sound to follow), `first_ns` when OBS plays that sample (sync offset
// included), `late` 1 when the samples wanted had not arrived and an older
// frame was drawn; the source's name is the rest of the line. Every source of a process writes to the one file.
#pragma once

#include <cstdint>

#include "core/host_snapshot.h"

namespace vortiga {

struct LoggedFrame {
  const char* source;
  std::int64_t videoNs;
  std::int64_t first;
  std::int64_t firstNs;
  bool late;
  std::int32_t width, height;
  const HostSnapshot* snapshot;
};

bool FrameLogWanted();
void LogFrame(const LoggedFrame& frame);

}  // namespace vortiga
