// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/platform/files.h"

#include <cerrno>

namespace vortiga {

bool WriteAll(int descriptor, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const long written = WriteSome(descriptor, bytes, size);
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    bytes += written;
    size -= std::size_t(written);
  }
  return true;
}

}  // namespace vortiga
