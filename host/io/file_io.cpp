#include "host/io/file_io.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "host/host_error.h"

namespace vortiga {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, const std::string& what) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw HostError("cannot read " + what + " '" + path + "': is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw HostError("cannot read " + what + " '" + path + "': " + std::strerror(errno));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw HostError("cannot read " + what + " '" + path + "': read error");
  return bytes;
}

void WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const fs::path target(path);
  std::random_device random;
  fs::path temporary = target;
  temporary += ".tmp-" + std::to_string(random()) + std::to_string(random());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw HostError("cannot write output '" + path + "': " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw HostError("cannot write output '" + path + "': write failed");
    }
  }
  std::error_code ec;
  fs::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw HostError("cannot write output '" + path + "': " + ec.message());
  }
}

std::vector<std::uint8_t> WordsToBytes(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> bytes(words.size() * 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (std::size_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
  }
  return bytes;
}

std::vector<std::uint32_t> BytesToWords(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint32_t> words(bytes.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = std::uint32_t{bytes[i * 4]} | std::uint32_t{bytes[i * 4 + 1]} << 8 |
               std::uint32_t{bytes[i * 4 + 2]} << 16 | std::uint32_t{bytes[i * 4 + 3]} << 24;
  }
  return words;
}

}  // namespace vortiga
