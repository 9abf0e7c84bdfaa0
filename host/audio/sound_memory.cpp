// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/sound_memory.h"

#include <sndfile.h>

#include <memory>

#include "host/audio/memory_file.h"

namespace vortiga {

// Decodes a private copy of the bytes through libsndfile, leaving a null handle for AdoptSoundFile
// to refuse.
SoundSource OpenSoundMemory(std::span<const std::uint8_t> bytes, const std::string& name) {
  auto file = std::make_shared<MemoryFile>();
  file->bytes.assign(bytes.begin(), bytes.end());
  SF_INFO info{};
  SNDFILE* handle = sf_open_virtual(&MemoryFileIo(), SFM_READ, &info, file.get());
  SoundSource source = AdoptSoundFile(handle, info, name);
  // libsndfile holds only a raw pointer to the MemoryFile, so the source shares its ownership.
  source.keep = file;
  return source;
}

}  // namespace vortiga
