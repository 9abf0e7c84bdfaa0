// SPDX-License-Identifier: GPL-2.0-or-later
#include "vlc/picture_log.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "host/host_error.h"

namespace vortiga {

// Writes picture checksums as lines of text to an optional file. The constructor settles whether
// there is one; on an empty path file_ stays null and the other methods do nothing.
PictureLog::PictureLog(const std::string& path) {
  if (path.empty()) return;
  file_ = std::fopen(path.c_str(), "a");
  if (!file_) throw HostError("cannot write the frame log '" + path + "': " + std::strerror(errno));
}

// Copying is deleted, so the handle is closed once.
PictureLog::~PictureLog() {
  if (file_) std::fclose(file_);
}

void PictureLog::Opened(const std::string& what) {
  if (!file_) return;
  std::fprintf(file_, "open %s\n# run frame first date crc32\n", what.c_str());
  std::fflush(file_);
}

void PictureLog::Picture(const FramePlace& place, const std::uint8_t* first, std::size_t rowBytes,
                         std::size_t pitch, std::size_t rows) {
  if (!file_) return;
  uLong crc = crc32(0L, Z_NULL, 0);
  // The CRC carries over from row to row and leaves out the padding: with rowBytes 2560 and pitch
  // 2624, row 1 starts at byte 2624 and bytes 2560 to 2623 don't count.
  for (std::size_t y = 0; y < rows; ++y) crc = crc32(crc, first + y * pitch, uInt(rowBytes));
  std::fprintf(file_, "%lld %lld %lld %lld %08lx\n", static_cast<long long>(place.run),
               static_cast<long long>(place.frame), static_cast<long long>(place.first),
               static_cast<long long>(place.date), static_cast<unsigned long>(crc));
  std::fflush(file_);
}

}  // namespace vortiga
