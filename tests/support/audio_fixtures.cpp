// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/audio_fixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

// Renders samples from a callback into a temporary WAV with libsndfile and hands the finished file
// back as bytes, while a second helper goes the other way and leaves given bytes on disk under a
// path.
std::vector<std::uint8_t> MakeWav(int channels, int rate, std::int64_t frames,
                                  const std::function<double(std::int64_t, int)>& sample, bool float32) {
  // ctest runs the cases as parallel processes: one name per process and call.
  static int made = 0;
  const std::string path = testing::TempDir() + "vortiga-fixture-" + std::to_string(getpid()) + "-" +
                           std::to_string(made++) + ".wav";
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = SF_FORMAT_WAV | (float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // The failure is non-fatal: the calling test carries on with an empty vector.
  if (file == nullptr) {
    ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
    return {};
  }
  // Values past full scale reach the file as they are; that is what the clamping tests need.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
  std::vector<double> frame(static_cast<std::size_t>(channels));
  for (std::int64_t i = 0; i < frames; ++i) {
    // Channels are asked in ascending order within each frame, so stereo calls run (0,0), (0,1),
    // (1,0).
    for (int c = 0; c < channels; ++c) frame[std::size_t(c)] = sample(i, c);
    sf_writef_double(file, frame.data(), 1);
  }
  // Closing completes the header and flushes the data, so it must come before the read.
  sf_close(file);
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

// A name reused within one process gives the same path and replaces the earlier contents; the file
// stays until the caller removes it.
std::string WriteTemporary(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = testing::TempDir() + std::to_string(getpid()) + "-" + name;
  // The unnamed stream is destroyed at the end of this statement, so the file is closed before its
  // path is returned.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}
