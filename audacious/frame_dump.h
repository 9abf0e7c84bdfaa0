// SPDX-License-Identifier: GPL-2.0-or-later
// audacious: the debug dump of the frames drawn, written only when the
// environment names a file (VORTIGA_FRAME_LOG=path when Audacious starts), so
// a test or a benchmark can check each frame against `vortiga render`'s for
// the same sample, and the timing. One line a frame, after a header:
//
//   # frame first width height crc32 shown_ns cpu_ns
//   0 44100 640 480 8d3f0a2c 1234567890123 1830211
//
// `frame` counts the frames drawn since the visualization started; `first`
// is the first sample of the frame's waveform in the song's file; crc32 is
// zlib's CRC-32 of the frame's words as little-endian bytes, the unused top
// byte taken as 0 (0x00RRGGBB, so B, G, R, 0 per pixel); `shown_ns` the
// monotonic clock when the frame was made, `cpu_ns` the thread's CPU time
// making it (snapshot and drawing).
// Lines starting "#" mark events: "# start" a session (the visualization
// switched on; the file is appended to, so one Audacious run keeps one log),
// "# song" a new song's start, "# seek" a seek, "# join" the song already
// playing when the session began, "# widget X Y WIDTH HEIGHT" where the
// widget lies on the screen, in pixels, when that changes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "core/frame_pipeline.h"

namespace vortiga {

class FrameDump {
 public:
  // An empty path writes nothing. Throws HostError naming the file when it
  // cannot be opened for appending.
  explicit FrameDump(const std::string& path);
  ~FrameDump();
  FrameDump(const FrameDump&) = delete;
  FrameDump& operator=(const FrameDump&) = delete;

  bool On() const { return file_ != nullptr; }
  void Frame(std::int64_t frame, std::int64_t first, FrameSize size, std::span<const std::uint32_t> pixels,
             std::int64_t shownNs, std::int64_t cpuNs);
  void Mark(const std::string& what);

 private:
  std::FILE* file_ = nullptr;
};

// zlib's CRC-32 of the words as little-endian bytes, their top byte taken as 0.
std::uint32_t FrameCrc(std::span<const std::uint32_t> pixels);

}  // namespace vortiga
