// SPDX-License-Identifier: GPL-2.0-or-later
// host/audio: sound decoded by libavformat and libavcodec: M4A (AAC, ALAC),
// the audio track of a video file, WMA, AC-3 and whatever else Debian's
// ffmpeg reads. Only the local file is opened: no protocol but `file`.
//
// Containers announce lengths that the decoder does not always meet (encoder
// priming, padding, streamed WAV headers), so the file is decoded once to
// count its frames and then opened again: the length a render plans with is
// exactly what it will read.
#pragma once

#include <cstdint>
#include <string>

#include "host/audio/audio_error.h"
#include "host/audio/sound_source.h"

namespace vortiga {

// Thrown when libavformat finds no container it knows in the file.
struct UnknownContainer : AudioError {
  using AudioError::AudioError;
};

// Throws UnknownContainer, or AudioError naming `name` when the file holds no audio stream we can
// decode, or none at a rate OpenSoundFile accepts.
// `knownFrames`, when given, is the count an earlier opening of the same file found.
SoundSource OpenAvSound(const std::string& path, const std::string& name, std::int64_t knownFrames = -1);

}  // namespace vortiga
