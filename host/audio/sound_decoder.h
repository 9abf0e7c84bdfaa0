// SPDX-License-Identifier: GPL-2.0-or-later
// host/audio: what a SoundSource reads through: libsndfile where it knows
// the format, libavformat with libavcodec for everything else ffmpeg reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vortiga {

struct SoundDecoder {
  virtual ~SoundDecoder() = default;
  // Up to `frames` frames, interleaved, the file's channel count each; fewer
  // only at the end of the sound or where it is damaged.
  virtual std::size_t Read(float* interleaved, std::size_t frames) = 0;
  // Moves to `frame` exactly; false where the format cannot, and the caller
  // decodes past instead.
  virtual bool Seek(std::int64_t frame) = 0;
};

}  // namespace vortiga
