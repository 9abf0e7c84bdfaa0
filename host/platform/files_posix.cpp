#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/platform/files.h"

namespace vortiga {

int MakeUniqueFile(std::string& pattern) { return mkostemp(pattern.data(), O_CLOEXEC); }

bool MakeUniqueFolder(std::string& pattern) { return mkdtemp(pattern.data()) != nullptr; }

int CreateNewFile(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int OpenForWriting(const std::string& path) {
  int descriptor;
  do {
    descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

int DuplicateDescriptor(int descriptor) { return fcntl(descriptor, F_DUPFD_CLOEXEC, 0); }

std::string DescriptorPath(int descriptor) {
  return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(descriptor);
}

long WriteSome(int descriptor, const void* data, std::size_t size) {
  ssize_t written;
  do {
    written = write(descriptor, data, size);
  } while (written < 0 && errno == EINTR);
  return long(written);
}

bool CloseFile(int descriptor) { return close(descriptor) == 0 || errno == EINTR; }

bool RenameFile(const std::string& from, const std::string& to, bool replace) {
  if (replace) return rename(from.c_str(), to.c_str()) == 0;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: a hard link fails just as
  // surely when the name is taken. Folders cannot be linked; they go
  // through rename(), which refuses to replace a folder that is not empty.
  struct stat info {};
  if (lstat(from.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    if (lstat(to.c_str(), &info) == 0) {
      errno = EEXIST;
      return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
  }
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

bool CanWriteInto(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

unsigned NewFileMode(bool folder) {
  const mode_t mask = umask(0);
  umask(mask);
  return (folder ? 0777u : 0666u) & ~unsigned(mask);
}

}  // namespace vortiga
