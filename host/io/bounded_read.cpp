// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/io/bounded_read.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/host_error.h"

namespace vortiga {

namespace fs = std::filesystem;

// Reads a file up to a given limit and reports whether more follows. The size found here lets
// ReadAtMost allocate no more than a shorter regular file needs; without a size, it asks for the
// full limit.
std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return std::uint64_t(size);
}

BoundedBytes ReadAtMost(const std::string& path, const std::string& what, std::size_t most) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw HostError("cannot read " + what + " '" + path + "': is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw HostError("cannot read " + what + " '" + path + "': " + std::strerror(errno));
  BoundedBytes read;
  std::size_t want = most;
  if (const auto size = RegularFileSize(path)) {
    read.more = *size > most;
    if (*size < most) want = std::size_t(*size);
  }
  read.bytes.resize(want);
  in.read(reinterpret_cast<char*>(read.bytes.data()), std::streamsize(want));
  // A short read is no error: the buffer shrinks to what arrived.
  read.bytes.resize(std::size_t(in.gcount()));
  if (in.bad()) throw HostError("cannot read " + what + " '" + path + "': read error");
  // A full buffer does not show whether the input ended there, so one byte is peeked, which can
  // wait on a pipe.
  if (!read.more && read.bytes.size() == most) read.more = in.peek() != std::char_traits<char>::eof();
  return read;
}

}  // namespace vortiga
