// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/platform/files.h"
#include "host/platform/interrupt.h"

namespace vortiga {

int MakeUniqueFile(std::string& pattern) { return mkostemp(pattern.data(), O_CLOEXEC); }

bool MakeUniqueFolder(std::string& pattern) { return mkdtemp(pattern.data()) != nullptr; }

int CreateNewFile(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int OpenForWriting(const std::string& path) {
  const WaitingCall waiting;  // a FIFO's open waits for its reader
  int descriptor = -1;
  while (!waiting.Interrupted()) {
    descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
  errno = EINTR;
  return -1;
}

int OpenForReading(const std::string& path) {
  const WaitingCall waiting;  // a FIFO's open waits for its writer
  while (!waiting.Interrupted()) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor >= 0 || errno != EINTR) return descriptor;
  }
  errno = EINTR;
  return -1;
}

int MakeUnnamedFile(const std::string& folder) {
  std::string name = folder + "/vortiga-XXXXXX";
  const int descriptor = mkostemp(name.data(), O_CLOEXEC);
  if (descriptor >= 0) unlink(name.c_str());
  return descriptor;
}

int DuplicateDescriptor(int descriptor) { return fcntl(descriptor, F_DUPFD_CLOEXEC, 0); }

std::string DescriptorPath(int descriptor) {
  return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(descriptor);
}

long WriteSome(int descriptor, const void* data, std::size_t size) {
  const WaitingCall waiting;  // a full pipe's write waits for its reader
  while (!waiting.Interrupted()) {
    const ssize_t written = write(descriptor, data, size);
    if (written >= 0 || errno != EINTR) return long(written);
  }
  errno = EINTR;
  return -1;
}

long ReadSome(int descriptor, void* data, std::size_t size) {
  const WaitingCall waiting;  // a pipe's read waits for its writer
  while (!waiting.Interrupted()) {
    const ssize_t got = read(descriptor, data, size);
    if (got >= 0 || errno != EINTR) return long(got);
  }
  errno = EINTR;
  return -1;
}

std::string ReadFromStart(int descriptor) {
  std::string text;
  char chunk[4096];
  for (off_t at = 0;;) {
    const ssize_t got = pread(descriptor, chunk, sizeof chunk, at);
    if (got <= 0) break;
    text.append(chunk, std::size_t(got));
    at += got;
  }
  return text;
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

bool IsDeviceName(const std::string&) { return false; }

bool IsTerminal(int descriptor) { return isatty(descriptor) == 1; }

FileOwner OwnerOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  return {long(info.st_uid), long(info.st_gid)};
}

void GiveTo(const std::string& path, const FileOwner& owner) {
  if (owner.user < 0 || owner.group < 0) return;
  const FileOwner now = OwnerOf(path);
  if (now.user == owner.user && now.group == owner.group) return;
  if (chown(path.c_str(), uid_t(owner.user), gid_t(owner.group)) == 0) return;
  // Not ours to give away: the group, at least, where it is one of ours.
  if (now.group != owner.group) {
    [[maybe_unused]] const int refused = chown(path.c_str(), uid_t(-1), gid_t(owner.group));
  }
}

bool CanWriteInto(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

unsigned NewFileMode(bool folder) {
  const mode_t mask = umask(0);
  umask(mask);
  return (folder ? 0777u : 0666u) & ~unsigned(mask);
}

}  // namespace vortiga
