#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/audio/demo_track.h"

namespace vortiga {

namespace {

// libsndfile writes the WAV file into memory, going back for its header at
// the end, so the bytes can then go to any kind of output, a pipe included.
struct GrowingFile {
  std::vector<std::uint8_t> bytes;
  sf_count_t offset = 0;
};

GrowingFile& File(void* user) { return *static_cast<GrowingFile*>(user); }

sf_count_t Length(void* user) { return sf_count_t(File(user).bytes.size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  GrowingFile& file = File(user);
  const sf_count_t base = whence == SEEK_CUR ? file.offset : whence == SEEK_END ? Length(user) : 0;
  if (base + offset < 0) return -1;
  file.offset = base + offset;
  return file.offset;
}

sf_count_t Read(void* destination, sf_count_t count, void* user) {
  GrowingFile& file = File(user);
  const sf_count_t n = std::clamp<sf_count_t>(Length(user) - file.offset, 0, count);
  if (n > 0) std::memcpy(destination, file.bytes.data() + file.offset, std::size_t(n));
  file.offset += n;
  return n;
}

sf_count_t Write(const void* source, sf_count_t count, void* user) {
  GrowingFile& file = File(user);
  const auto end = std::size_t(file.offset + count);
  if (end > file.bytes.size()) file.bytes.resize(end);
  std::memcpy(file.bytes.data() + file.offset, source, std::size_t(count));
  file.offset += count;
  return count;
}

sf_count_t Tell(void* user) { return File(user).offset; }

}  // namespace

std::vector<std::uint8_t> DemoWav() {
  SF_INFO info{};
  info.samplerate = int(kDemoRate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  GrowingFile memory;
  // Room for all of it up front: nothing throws from inside libsndfile.
  memory.bytes.reserve(std::size_t(kDemoFrames) * 4 + 1024);
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  if (!file) throw std::runtime_error(std::string("cannot make the demo track: ") + sf_strerror(nullptr));
  constexpr std::size_t kChunk = 4800;
  std::vector<float> left(kChunk), right(kChunk), interleaved(2 * kChunk);
  for (std::int64_t at = 0; at < kDemoFrames; at += std::int64_t(kChunk)) {
    SynthesizeDemo(at, left, right);
    for (std::size_t i = 0; i < kChunk; ++i) {
      interleaved[2 * i] = left[i];
      interleaved[2 * i + 1] = right[i];
    }
    sf_writef_float(file, interleaved.data(), sf_count_t(kChunk));  // into memory: it cannot fail
  }
  sf_close(file);
  return std::move(memory.bytes);
}

}  // namespace vortiga
