// SPDX-License-Identifier: GPL-2.0-or-later
#include <sndfile.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/audio/demo_track.h"
#include "host/audio/memory_file.h"

namespace vortiga {

std::vector<std::uint8_t> DemoWav() {
  SF_INFO info{};
  info.samplerate = int(kDemoRate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // libsndfile writes the file into memory, going back for its header at the
  // end, so the bytes can then go to any kind of output, a pipe included.
  MemoryFile memory;
  // Room for all of it up front: nothing throws from inside libsndfile.
  memory.bytes.reserve(std::size_t(kDemoFrames) * 4 + 1024);
  SNDFILE* file = sf_open_virtual(&MemoryFileIo(), SFM_WRITE, &info, &memory);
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
