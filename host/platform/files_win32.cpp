#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <random>

#include "host/platform/files.h"

namespace vortiga {

namespace {

// Fills the last six X of `pattern`; false when it has none.
bool FillPattern(std::string& pattern, std::mt19937& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  if (pattern.size() < 6 || pattern.compare(pattern.size() - 6, 6, "XXXXXX") != 0) return false;
  for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i) pattern[i] = kLetters[random() % 62];
  return true;
}

}  // namespace

int MakeUniqueFile(std::string& pattern) {
  const std::string original = pattern;
  std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    pattern = original;
    if (!FillPattern(pattern, random)) {
      errno = EINVAL;
      return -1;
    }
    const int descriptor = _open(pattern.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                 _S_IREAD | _S_IWRITE);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

bool MakeUniqueFolder(std::string& pattern) {
  const std::string original = pattern;
  std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    pattern = original;
    if (!FillPattern(pattern, random)) {
      errno = EINVAL;
      return false;
    }
    if (CreateDirectoryA(pattern.c_str(), nullptr)) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      errno = EACCES;
      return false;
    }
  }
  errno = EEXIST;
  return false;
}

int CreateNewFile(const std::string& path) {
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int OpenForWriting(const std::string& path) { return _open(path.c_str(), _O_WRONLY | _O_BINARY); }

bool WriteAll(int descriptor, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const unsigned step = size > (1u << 30) ? (1u << 30) : unsigned(size);
    const int written = _write(descriptor, bytes, step);
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    bytes += written;
    size -= std::size_t(written);
  }
  return true;
}

bool CloseFile(int descriptor) { return _close(descriptor) == 0; }

bool RenameFile(const std::string& from, const std::string& to, bool replace) {
  if (MoveFileExA(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) return true;
  const DWORD error = GetLastError();
  errno = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST : EACCES;
  return false;
}

bool CanWriteInto(const std::string& folder) { return _access(folder.c_str(), 2) == 0; }

unsigned NewFileMode(bool folder) { return folder ? 0777u : 0666u; }

}  // namespace vortiga
