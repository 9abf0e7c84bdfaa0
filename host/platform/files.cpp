// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/host_error.h"

namespace vortiga {

bool WriteAll(int descriptor, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const long written = WriteSome(descriptor, bytes, size);
    if (written <= 0) {
      // A result of 0 sets no errno, so EIO is supplied for the caller. Stopping here also keeps
      // the loop from spinning when nothing is taken.
      if (written == 0) errno = EIO;
      return false;
    }
    bytes += written;
    size -= std::size_t(written);
  }
  return true;
}

std::string TemporaryFolder() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  if (!ec) return folder.string();
  std::string named = "the temporary folder";
  // The lookup has already failed; this loop only finds the name to blame. With TMPDIR empty and
  // TMP set to "/x", the message says '/x' (from $TMP).
  for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
      named += " '" + std::string(value) + "' (from $" + variable + ")";
      break;
    }
  }
  throw HostError(named + " cannot be used: " + ec.message() + "; make it, or point TMPDIR at a folder that is");
}

}  // namespace vortiga
