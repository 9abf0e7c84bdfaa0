#include <sndfile.h>

#include <memory>
#include <vector>

#include "host/audio/audio_error.h"
#include "host/audio/demo_track.h"

namespace vortiga {

void WriteDemoWav(const std::string& path) {
  SF_INFO info{};
  info.samplerate = int(kDemoRate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  const std::shared_ptr<SNDFILE> file(sf_open(path.c_str(), SFM_WRITE, &info), [](SNDFILE* f) {
    if (f) sf_close(f);
  });
  if (!file) throw AudioError("cannot write the demo track to '" + path + "': " + sf_strerror(nullptr));
  constexpr std::size_t kChunk = 4800;
  std::vector<float> left(kChunk), right(kChunk), interleaved(2 * kChunk);
  for (std::int64_t at = 0; at < kDemoFrames; at += std::int64_t(kChunk)) {
    SynthesizeDemo(at, left, right);
    for (std::size_t i = 0; i < kChunk; ++i) {
      interleaved[2 * i] = left[i];
      interleaved[2 * i + 1] = right[i];
    }
    if (sf_writef_float(file.get(), interleaved.data(), sf_count_t(kChunk)) != sf_count_t(kChunk)) {
      throw AudioError("cannot write the demo track to '" + path + "': " + sf_strerror(file.get()));
    }
  }
}

}  // namespace vortiga
