// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/memory_file.h"

#include <algorithm>
#include <cstring>

namespace vortiga {

namespace {

// Five callbacks let libsndfile treat a growable byte vector as a file. Each gets its MemoryFile
// back through the user pointer, and Seek, Read and Write move the one shared offset, which they
// keep between zero and the vector's size. Reading stops at the end, while writing there extends
// the vector.
MemoryFile& File(void* user) { return *static_cast<MemoryFile*>(user); }

sf_count_t Length(void* user) { return sf_count_t(File(user).bytes.size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  MemoryFile& file = File(user);
  const sf_count_t size = Length(user);
  sf_count_t target = offset;
  if (whence == SEEK_CUR) target += file.offset;
  if (whence == SEEK_END) target += size;
  // Landing exactly on the end is allowed, so appending works; a refused seek leaves the offset
  // untouched.
  if (target < 0 || target > size) return -1;
  file.offset = target;
  return target;
}

sf_count_t Read(void* destination, sf_count_t count, void* user) {
  MemoryFile& file = File(user);
  const sf_count_t n = std::clamp<sf_count_t>(count, 0, Length(user) - file.offset);
  if (n > 0)
    std::memcpy(destination, file.bytes.data() + file.offset, std::size_t(n));  // empty bytes have no data()
  file.offset += n;
  return n;
}

sf_count_t Write(const void* source, sf_count_t count, void* user) {
  MemoryFile& file = File(user);
  if (count <= 0) return 0;
  const auto end = std::size_t(file.offset + count);
  // Overwriting never shrinks the file: with 100 bytes held, 4 written at offset 4 end at 8.
  if (end > file.bytes.size()) file.bytes.resize(end);
  std::memcpy(file.bytes.data() + file.offset, source, std::size_t(count));
  file.offset += count;
  return count;
}

sf_count_t Tell(void* user) { return File(user).offset; }

}  // namespace

SF_VIRTUAL_IO& MemoryFileIo() {
  static SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};  // libsndfile wants it mutable
  return io;
}

}  // namespace vortiga
