// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>

#include "host/platform/files.h"

namespace vortiga {

namespace {

// _O_EXCL makes the open fail with EEXIST rather than take over an existing file, which MakeUnique
// relies on. _O_BINARY keeps "\n" from being written as "\r\n", and _O_NOINHERIT keeps child
// processes from inheriting the descriptor.
constexpr int kNewFileFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT;

// Tries names for the last six X of `pattern` until `make(name)` makes one
// (>= 0) or fails for a reason other than EEXIST (-1).
template <class Make>
int MakeUnique(std::string& pattern, Make make) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Checked before anything is replaced, so a pattern without the six X is left unchanged.
  if (pattern.size() < 6 || pattern.compare(pattern.size() - 6, 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Each attempt overwrites the same six places with one of 62 characters (26 + 26 + 10), so on
    // success `pattern` holds the name that was made.
    for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i) pattern[i] = kLetters[random() % 62];
    const int made = make(pattern.c_str());
    // Only a taken name is worth another try; other errors return at once. After 100 taken names
    // the result is -1, with errno still EEXIST.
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
           // CreateDirectoryA reports through GetLastError, so its error is turned into errno,
           // where MakeUnique looks for EEXIST. 0 stands for success, as a folder has no
           // descriptor.
           if (CreateDirectoryA(name, nullptr)) return 0;
           errno = GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
           return -1;
         }) == 0;
}

int CreateNewFile(const std::string& path) {
  return _open(path.c_str(), kNewFileFlags, _S_IREAD | _S_IWRITE);
}

int OpenForWriting(const std::string& path) { return _open(path.c_str(), _O_WRONLY | _O_BINARY); }

int OpenForReading(const std::string& path) { return _open(path.c_str(), _O_RDONLY | _O_BINARY); }

// _O_TEMPORARY: removed when its last descriptor closes, the nearest Windows has to no name.
int MakeUnnamedFile(const std::string& folder) {
  std::string name = folder + "\\vortiga-XXXXXX";
  return MakeUnique(name, [](const char* path) {
    return _open(path, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT | _O_TEMPORARY,
                 _S_IREAD | _S_IWRITE);
  });
}

int DuplicateDescriptor(int descriptor) { return _dup(descriptor); }

std::string DescriptorPath(int) { return ""; }

long WriteSome(int descriptor, const void* data, std::size_t size) {
  // _write returns an int, so one call is capped at 1 GiB. For 3 GiB it takes at most the first 1
  // GiB, and WriteAll goes on with the rest.
  return _write(descriptor, data, size > (1u << 30) ? (1u << 30) : unsigned(size));
}

long ReadSome(int descriptor, void* data, std::size_t size) {
  // Capped as in WriteSome, so a short read does not by itself mean the end of the file.
  return _read(descriptor, data, size > (1u << 30) ? (1u << 30) : unsigned(size));
}

std::string ReadFromStart(int descriptor) {
  std::string text;
  // The seek moves the descriptor's own offset, which is left wherever the reading stops.
  if (_lseeki64(descriptor, 0, SEEK_SET) != 0) return text;
  char chunk[4096];
  for (int got; (got = _read(descriptor, chunk, sizeof chunk)) > 0;) text.append(chunk, std::size_t(got));
  return text;
}

bool CloseFile(int descriptor) { return _close(descriptor) == 0; }

bool RenameFile(const std::string& from, const std::string& to, bool replace) {
  // Without the flag the move itself fails when `to` exists, so no separate check is needed that
  // another process could slip past.
  if (MoveFileExA(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) return true;
  const DWORD error = GetLastError();
  errno = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST : EACCES;
  return false;
}

bool IsDeviceName(const std::string& path) {
  if (path.starts_with("\\\\.\\") || path.starts_with("//./")) return true;
  // The last part of the name, up to its first dot ("nul.txt"), and without a colon at the end ("COM1:").
  std::string stem = path.ends_with(':') ? path.substr(0, path.size() - 1) : path;
  // "C:\out\nul.tar.gz" is cut to "nul.tar.gz", then to "nul", and compared as "NUL". The colon
  // counts as a separator too, so "C:nul" gives the same.
  const std::size_t from = stem.find_last_of("\\/:");
  if (from != std::string::npos) stem.erase(0, from + 1);
  stem = stem.substr(0, stem.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  // toupper is undefined for negative values, which a plain char above 127 can be, hence the cast.
  for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
  for (const char* device : {"NUL", "CON", "PRN", "AUX", "CONIN$", "CONOUT$"}) {
    if (stem == device) return true;
  }
  // The length test comes first, so stem[3] exists. "COM1" to "COM9" match; "COM0" and "COM10" do
  // not.
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' &&
         stem[3] <= '9';
}

bool IsTerminal(int descriptor) { return _isatty(descriptor) != 0; }

// Windows' owners are security descriptors, which a replaced file's
// folder hands on by itself.
FileOwner OwnerOf(const std::string&) { return {}; }

// Does nothing, in keeping with OwnerOf, which reports every owner here as unknown.
void GiveTo(const std::string&, const FileOwner&) {}

bool CanWriteInto(const std::string& folder) { return _access(folder.c_str(), 2) == 0; }

unsigned NewFileMode(bool folder) { return folder ? 0777u : 0666u; }

}  // namespace vortiga
