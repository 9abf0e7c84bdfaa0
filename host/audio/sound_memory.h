// SPDX-License-Identifier: GPL-2.0-or-later
// host/audio: a sound file held in memory, decoded through libsndfile's virtual
// I/O exactly like a file on disk. This is the way in for arbitrary bytes:
// the fuzzer feeds it whatever it likes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/audio/sound_source.h"

namespace vortiga {

// Copies the bytes, so the source owns everything it reads. Throws
// AudioError, naming `name`, as OpenSoundFile does.
SoundSource OpenSoundMemory(std::span<const std::uint8_t> bytes, const std::string& name);

}  // namespace vortiga
