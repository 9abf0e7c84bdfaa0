// SPDX-License-Identifier: GPL-2.0-or-later
#include "audacious/frame_dump.h"

#include <zlib.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <algorithm>

#include "host/host_error.h"

namespace vortiga {

// Appends one text line per drawn frame, and "#" lines for events, to a log that stays off when
// the path is empty. The constructor opens the file and writes the header, so a file appended to
// by several sessions holds several headers. Frame and Mark return at once when no file is open,
// before any pixel is hashed. Each write is flushed, so finished lines reach the file even if the
// player dies later.
FrameDump::FrameDump(const std::string& path) {
  if (path.empty()) return;
  file_ = std::fopen(path.c_str(), "a");
  if (file_ == nullptr) throw HostError("cannot write the frame log '" + path + "': " + std::strerror(errno));
  std::fputs("# frame first width height crc32 shown_ns cpu_ns\n# start\n", file_);
  std::fflush(file_);
}

FrameDump::~FrameDump() {
  if (file_ != nullptr) std::fclose(file_);
}

void FrameDump::Frame(std::int64_t frame, std::int64_t first, FrameSize size, std::span<const std::uint32_t> pixels,
                      std::int64_t shownNs, std::int64_t cpuNs) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "%lld %lld %d %d %08x %lld %lld\n", static_cast<long long>(frame),
               static_cast<long long>(first), size.width, size.height, FrameCrc(pixels),
               static_cast<long long>(shownNs), static_cast<long long>(cpuNs));
  std::fflush(file_);
}

void FrameDump::Mark(const std::string& what) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "# %s\n", what.c_str());
  std::fflush(file_);
}

// Masks the pixels into a small stack buffer run by run, leaving the caller's pixels untouched,
// and carries the CRC from one run to the next, which gives the same value as hashing the whole
// picture at once. 5000 pixels go as runs of 4096 and 904 words; an empty span gives 0.
std::uint32_t FrameCrc(std::span<const std::uint32_t> pixels) {
  static_assert(std::endian::native == std::endian::little, "the words are hashed as they lie in memory");
  // The module may leave anything in the unused top byte; the picture is the other three.
  constexpr std::size_t kRun = 4096;
  std::uint32_t words[kRun];
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::size_t at = 0; at < pixels.size(); at += kRun) {
    const std::size_t n = std::min(kRun, pixels.size() - at);
    for (std::size_t i = 0; i < n; ++i) words[i] = pixels[at + i] & 0x00FFFFFFu;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(words), static_cast<uInt>(n * sizeof words[0]));
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace vortiga
