// SPDX-License-Identifier: GPL-2.0-or-later
// Which decoder a format goes to: each file decoded to its end through
// libsndfile and through libavformat/libavcodec, in the same run, the best of
// three each. Prints the frames each yields and their decoding speed in
// times real time; the render takes libsndfile wherever it knows the format.
//
// usage: vortiga_decode_bench FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "host/audio/av_sound.h"
#include "host/audio/sound_source.h"

using namespace vortiga;

namespace {

struct Pass {
  std::int64_t frames = 0;
  double seconds = 1e30;
};

Pass Decode(SoundSource source) {
  std::vector<float> left(4096), right(4096);
  Pass pass;
  const auto start = std::chrono::steady_clock::now();
  while (std::size_t got = ReadStereo(source, left, right)) pass.frames += std::int64_t(got);
  pass.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return pass;
}

std::string Row(const char* who, const std::string& path, bool av) {
  try {
    Pass best;
    std::int64_t rate = 0;
    for (int round = 0; round < 3; ++round) {
      SoundSource source = av ? OpenAvSound(path, path) : OpenSoundFile(path);
      if (!av && source.decoderName != "libsndfile") return std::string(who) + ": not its format";
      rate = source.rate;
      const Pass pass = Decode(std::move(source));
      if (pass.seconds < best.seconds) best = pass;
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s: %lld frames at %lld Hz, %.0fx real time", who,
                  static_cast<long long>(best.frames), static_cast<long long>(rate),
                  double(best.frames) / double(rate) / best.seconds);
    return text;
  } catch (const std::exception& e) {
    return std::string(who) + ": " + e.what();
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::printf("%s\n  %s\n  %s\n", argv[i], Row("libsndfile", argv[i], false).c_str(),
                Row("libavcodec", argv[i], true).c_str());
  }
  return 0;
}
