// SPDX-License-Identifier: GPL-2.0-or-later
// kodi: the add-on's debug dump, the tests' one window into it. Off unless
// VORTIGA_KODI_FRAME_LOG names a file (Kodi runs the add-on inside its own
// process, so the variable is Kodi's). One line per event, appended, each
// led by the number of the add-on instance that wrote it (Kodi makes one
// per visualization on the screen: the home screen's background and the
// full-screen window each start one of their own), counted from 1:
//
//   ID start RATE CHANNELS             Start: sample indices count from 0 again
//   ID audio INDEX COUNT S0 S1 S2 S3   a buffer of COUNT samples a channel, from
//                                      sample INDEX; S0..S3 its first four values
//                                      (interleaved), as %.9g, exact for floats
//   ID frame N FIRST WIDTH HEIGHT CRC WORK_US RENDERS
//                                      frame N drawn, its waveform from sample
//                                      FIRST; CRC the CRC-32 (zlib's) of its
//                                      pixels' bytes, 0x00RRGGBB words, little-endian;
//                                      WORK_US the wall time of its snapshot,
//                                      drawing and upload; RENDERS Kodi's Render
//                                      calls since Start, this one included
//   ID error TEXT                      what went to Kodi's log as an error
//
// Frames are counted from 0 at each start.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "core/frame_pipeline.h"

namespace vortiga {

// The variable that names the dump.
inline constexpr const char* kFrameLogVariable = "VORTIGA_KODI_FRAME_LOG";

class FrameDump {
 public:
  // The file the variable names, or none; a file that cannot be opened
  // is no dump (Error says so in Kodi's log instead).
  FrameDump();
  ~FrameDump();
  FrameDump(const FrameDump&) = delete;
  FrameDump& operator=(const FrameDump&) = delete;

  bool On() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }

  void Started(std::int64_t rate, int channels);
  void Audio(std::int64_t index, std::span<const float> samples, int channels);
  void Frame(std::int64_t frame, std::int64_t first, const FramePipeline& pipeline, std::int64_t workUs,
             std::int64_t renders);
  void Error(const std::string& text);

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  int id_ = 0;
};

// zlib's CRC-32 of the pixels' bytes, as the dump writes it.
std::uint32_t PixelDigest(std::span<const std::uint32_t> pixels);

}  // namespace vortiga
