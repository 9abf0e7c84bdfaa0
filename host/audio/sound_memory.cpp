#include "host/audio/sound_memory.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace vortiga {

namespace {

struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  sf_count_t offset = 0;
};

MemoryFile& File(void* user) { return *static_cast<MemoryFile*>(user); }

sf_count_t Length(void* user) { return sf_count_t(File(user).bytes.size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  MemoryFile& file = File(user);
  const sf_count_t size = sf_count_t(file.bytes.size());
  sf_count_t target = offset;
  if (whence == SEEK_CUR) target += file.offset;
  if (whence == SEEK_END) target += size;
  // libsndfile probes past the end while it guesses formats; a seek out of
  // the bytes fails instead of moving there.
  if (target < 0 || target > size) return -1;
  file.offset = target;
  return target;
}

sf_count_t Read(void* destination, sf_count_t count, void* user) {
  MemoryFile& file = File(user);
  const sf_count_t left = sf_count_t(file.bytes.size()) - file.offset;
  const sf_count_t n = std::clamp<sf_count_t>(count, 0, left);
  if (n > 0)
    std::memcpy(destination, file.bytes.data() + file.offset, std::size_t(n));  // empty bytes have no data()
  file.offset += n;
  return n;
}

sf_count_t Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t Tell(void* user) { return File(user).offset; }

}  // namespace

SoundSource OpenSoundMemory(std::span<const std::uint8_t> bytes, const std::string& name) {
  auto file = std::make_shared<MemoryFile>();
  file->bytes.assign(bytes.begin(), bytes.end());
  static SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};  // never written; libsndfile wants it mutable
  SF_INFO info{};
  SNDFILE* handle = sf_open_virtual(&io, SFM_READ, &info, file.get());
  SoundSource source = AdoptSoundFile(handle, info, name);
  source.memory = file;
  return source;
}

}  // namespace vortiga
