#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <random>

#include "host/platform/files.h"

namespace vortiga {

namespace {

constexpr int kNewFileFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT;

// Tries names for the last six X of `pattern` until `make(name)` makes one
// (>= 0) or fails for a reason other than EEXIST (-1).
template <class Make>
int MakeUnique(std::string& pattern, Make make) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  if (pattern.size() < 6 || pattern.compare(pattern.size() - 6, 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i) pattern[i] = kLetters[random() % 62];
    const int made = make(pattern.c_str());
    if (made >= 0 || errno != EEXIST) return made;
  }
  return -1;
}

}  // namespace

int MakeUniqueFile(std::string& pattern) {
  return MakeUnique(pattern,
                    [](const char* name) { return _open(name, kNewFileFlags, _S_IREAD | _S_IWRITE); });
}

bool MakeUniqueFolder(std::string& pattern) {
  return MakeUnique(pattern, [](const char* name) {
           if (CreateDirectoryA(name, nullptr)) return 0;
           errno = GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
           return -1;
         }) == 0;
}

int CreateNewFile(const std::string& path) {
  return _open(path.c_str(), kNewFileFlags, _S_IREAD | _S_IWRITE);
}

int OpenForWriting(const std::string& path) { return _open(path.c_str(), _O_WRONLY | _O_BINARY); }

int DuplicateDescriptor(int descriptor) { return _dup(descriptor); }

std::string DescriptorPath(int) { return ""; }

long WriteSome(int descriptor, const void* data, std::size_t size) {
  return _write(descriptor, data, size > (1u << 30) ? (1u << 30) : unsigned(size));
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
