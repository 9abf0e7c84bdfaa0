// SPDX-License-Identifier: GPL-2.0-or-later
#include "kodi/frame_dump.h"

#include <zlib.h>

#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>

namespace vortiga {

FrameDump::FrameDump() {
  const char* path = std::getenv(kFrameLogVariable);
  if (path == nullptr || path[0] == '\0') return;
  static std::atomic<int> instances{0};
  id_ = ++instances;
  path_ = path;
  file_ = std::fopen(path, "a");
}

FrameDump::~FrameDump() {
  if (file_ != nullptr) std::fclose(file_);
}

void FrameDump::Started(std::int64_t rate, int channels) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "%d start %lld %d\n", id_, static_cast<long long>(rate), channels);
  std::fflush(file_);
}

void FrameDump::Audio(std::int64_t index, std::span<const float> samples, int channels) {
  if (file_ == nullptr || channels <= 0) return;
  // Kodi hands us sound on its audio thread while frames are logged on its
  // render thread: the line goes out in one write, so the two never interleave.
  char line[160];
  int used = std::snprintf(line, sizeof line, "%d audio %lld %zu", id_, static_cast<long long>(index),
                           samples.size() / std::size_t(channels));
  for (std::size_t i = 0; i < 4 && i < samples.size(); ++i)
    used += std::snprintf(line + used, sizeof line - std::size_t(used), " %.9g", double(samples[i]));
  std::fprintf(file_, "%s\n", line);
  std::fflush(file_);
}

void FrameDump::Frame(std::int64_t frame, std::int64_t first, const FramePipeline& pipeline, std::int64_t workUs,
                      std::int64_t renders) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "%d frame %lld %lld %d %d %08x %lld %lld\n", id_, static_cast<long long>(frame),
               static_cast<long long>(first), pipeline.size.width, pipeline.size.height,
               unsigned(PixelDigest(pipeline.pixels)), static_cast<long long>(workUs),
               static_cast<long long>(renders));
  std::fflush(file_);
}

void FrameDump::Error(const std::string& text) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "%d error %s\n", id_, text.c_str());
  std::fflush(file_);
}

std::uint32_t PixelDigest(std::span<const std::uint32_t> pixels) {
  // The words as bytes, little-endian: the machine's own order on every
  // host Kodi runs this add-on on, checked here so a big-endian one fails loudly.
  static_assert(std::endian::native == std::endian::little, "the digest reads the words as little-endian bytes");
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* bytes = reinterpret_cast<const Bytef*>(pixels.data());
  std::size_t left = pixels.size_bytes();
  while (left > 0) {
    const uInt chunk = left > (1u << 30) ? (1u << 30) : uInt(left);
    crc = crc32(crc, bytes, chunk);
    bytes += chunk;
    left -= chunk;
  }
  return std::uint32_t(crc);
}

}  // namespace vortiga
