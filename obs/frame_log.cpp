// SPDX-License-Identifier: GPL-2.0-or-later
#include "obs/frame_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace vortiga {

namespace {

// Appends one text line per drawn frame to the file an environment variable names, opened once per
// process. LogFrame holds logLock from looking up the file to the flush, so lines from several
// sources do not mix.
std::mutex logLock;

// The static is set on the first call only, so "w" empties the file once; a failed open is not
// tried again and stays null.
std::FILE* LogFile() {
  static std::FILE* file = [] {
    const char* path = std::getenv("VORTIGA_FRAME_LOG");
    std::FILE* opened = path && *path ? std::fopen(path, "w") : nullptr;
    if (opened) std::fputs("# video_ns first first_ns late width height snapshot source\n", opened);
    return opened;
  }();
  return file;
}

}  // namespace

bool FrameLogWanted() {
  static const bool wanted = [] {
    const char* path = std::getenv("VORTIGA_FRAME_LOG");
    return path && *path;
  }();
  return wanted;
}

void LogFrame(const LoggedFrame& frame) {
  std::lock_guard<std::mutex> hold(logLock);
  std::FILE* file = LogFile();
  if (!file) return;
  static const char digits[] = "0123456789abcdef";
  // Two digits a byte, high half first: 0xA1 becomes "a1".
  std::string hex(kHostSnapshotBytes * 2, '0');
  const auto* bytes = reinterpret_cast<const unsigned char*>(frame.snapshot);
  for (std::size_t i = 0; i < kHostSnapshotBytes; ++i) {
    hex[2 * i] = digits[bytes[i] >> 4];
    hex[2 * i + 1] = digits[bytes[i] & 15];
  }
  std::fprintf(file, "%lld %lld %lld %d %d %d %s %s\n", static_cast<long long>(frame.videoNs),
               static_cast<long long>(frame.first), static_cast<long long>(frame.firstNs), frame.late ? 1 : 0,
               int(frame.width), int(frame.height), hex.c_str(), frame.source);
  // Flushed line by line, so a reader sees each frame while OBS still runs.
  std::fflush(file);
}

}  // namespace vortiga
