// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/demo_wav_bytes.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "host/audio/demo_track.h"

namespace vortiga {

namespace {

// Appends the characters with no terminating zero, as chunk names need exactly four bytes.
void PutText(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// Writes the low `bytes` bytes, lowest first, whatever the host's byte order: 258 in two bytes is
// 2, 1.
void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int b = 0; b < bytes; ++b) out.push_back(std::uint8_t(value >> (8 * b)));
}

// libsndfile's float-to-16-bit rule, which the tool's WAV is written with:
// full scale 1.0 is 32767, rounded to nearest, ties to even.
std::int16_t ToPcm16(float value) {
  // The clamp comes before the narrowing cast, so samples beyond full scale saturate instead of
  // wrapping; -1.0 gives -32767.
  return std::int16_t(std::clamp(std::lrintf(value * 32767.0f), -32768l, 32767l));
}

}  // namespace

std::vector<std::uint8_t> DemoWavBytes() {
  constexpr std::uint32_t kChannels = 2, kBytesPerSample = 2;
  constexpr auto kDataBytes = std::uint32_t(kDemoFrames) * kChannels * kBytesPerSample;
  std::vector<std::uint8_t> out;
  out.reserve(44 + kDataBytes);
  PutText(out, "RIFF");
  // The RIFF size leaves out its own eight bytes of name and size, hence 36 of the 44 header
  // bytes.
  PutLittle(out, 36 + kDataBytes, 4);
  PutText(out, "WAVEfmt ");
  PutLittle(out, 16, 4);  // the format chunk's size
  PutLittle(out, 1, 2);   // integer PCM
  PutLittle(out, kChannels, 2);
  PutLittle(out, std::uint32_t(kDemoRate), 4);
  PutLittle(out, std::uint32_t(kDemoRate) * kChannels * kBytesPerSample, 4);
  PutLittle(out, kChannels * kBytesPerSample, 2);
  PutLittle(out, 8 * kBytesPerSample, 2);
  PutText(out, "data");
  PutLittle(out, kDataBytes, 4);

  constexpr std::size_t kChunk = 4800;
  std::vector<float> left(kChunk), right(kChunk);
  // Each pass writes a whole chunk, so the data matches the size in the header only while
  // kDemoFrames is a multiple of kChunk.
  for (std::int64_t at = 0; at < kDemoFrames; at += std::int64_t(kChunk)) {
    SynthesizeDemo(at, left, right);
    for (std::size_t i = 0; i < kChunk; ++i) {
      PutLittle(out, std::uint16_t(ToPcm16(left[i])), 2);
      PutLittle(out, std::uint16_t(ToPcm16(right[i])), 2);
    }
  }
  return out;
}

}  // namespace vortiga
