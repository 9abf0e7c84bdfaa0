// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/frame_log.h"

#include <cerrno>
#include <cstring>

#include "host/host_error.h"

namespace vortiga {

// Keeps one C stream open from construction to destruction and writes the play list and then a
// line per shown frame to it. Without a path the stream stays null and each later call returns at
// once, so callers need no check of their own.
FrameLog::FrameLog(const std::optional<std::string>& path) {
  if (!path) return;
  file_ = std::fopen(path->c_str(), "w");
  if (!file_) throw HostError("cannot write the frame log '" + *path + "': " + std::strerror(errno));
  std::fputs("# frame file first width height shown_ns late\n", file_);
  std::fflush(file_);
}

FrameLog::~FrameLog() {
  if (file_) std::fclose(file_);
}

void FrameLog::PlayList(const std::vector<std::string>& files) {
  if (!file_) return;
  // The path comes last on its line, so a reader can take the rest of the line as the name, spaces
  // included.
  for (std::size_t i = 0; i < files.size(); ++i) std::fprintf(file_, "# file %zu %s\n", i, files[i].c_str());
  std::fflush(file_);
}

void FrameLog::Shown(std::int64_t frame, const FrameStamp& stamp, FrameSize size, std::int64_t shownNs,
                     bool late) {
  if (!file_) return;
  // Each line goes out as it is written: a test reads the log while the window runs.
  std::fprintf(file_, "%lld %d %lld %d %d %lld %d\n", static_cast<long long>(frame), stamp.file,
               static_cast<long long>(stamp.first), int(size.width), int(size.height),
               static_cast<long long>(shownNs), late ? 1 : 0);
  std::fflush(file_);
}

}  // namespace vortiga
