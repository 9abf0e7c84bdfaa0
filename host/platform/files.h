// SPDX-License-Identifier: GPL-2.0-or-later
// host/platform: the few file operations std::filesystem lacks, which the
// one output mechanism (host/io/output_file.h) is built on. Each fails by
// returning -1 or false with errno set.
#pragma once

#include <cstddef>
#include <string>

namespace vortiga {

// A new file (mode 0600) or folder (0700) named `pattern` with its last six
// X replaced, made so that no one else can have made it; the name is filled
// in. MakeUniqueFile returns a descriptor open for writing.
int MakeUniqueFile(std::string& pattern);
bool MakeUniqueFolder(std::string& pattern);

// A file made under `path`, which must not exist yet, open for writing.
int CreateNewFile(const std::string& path);

// An existing file (a device, a FIFO) opened for writing, neither created
// nor truncated. A FIFO's open waits for its reader; a signal that ends the
// tool ends the wait (host/platform/interrupt.h), or fails it with EINTR
// when it came first.
int OpenForWriting(const std::string& path);

// An existing file opened for reading. A FIFO's open waits for its writer,
// and ends as OpenForWriting's does.
int OpenForReading(const std::string& path);

// A file in `folder` that has no name from the start, open for reading and
// writing: nothing to remove, however the tool ends.
int MakeUnnamedFile(const std::string& folder);

// The descriptors every process starts with.
inline constexpr int kStandardInput = 0, kStandardOutput = 1, kStandardError = 2;

// A second descriptor for the same open file, or -1.
int DuplicateDescriptor(int descriptor);

// A name another process can open our descriptor by ("/proc/PID/fd/N"), or
// "" where there is none.
std::string DescriptorPath(int descriptor);

// Writes what the descriptor takes at once, going on after an interrupt
// unless it was a signal that ends the tool (EINTR): how many bytes, 0
// only for a size of 0, or -1.
long WriteSome(int descriptor, const void* data, std::size_t size);
// Reads what the descriptor has, waiting for some as a pipe's read does
// (and ending as WriteSome does): how many bytes, 0 at the end, or -1.
long ReadSome(int descriptor, void* data, std::size_t size);
// All a file holds, read from its start whatever its offset; "" when it
// cannot be read.
std::string ReadFromStart(int descriptor);
// Writes all of it, going on after a short write (files.cpp, on WriteSome).
bool WriteAll(int descriptor, const void* data, std::size_t size);
bool CloseFile(int descriptor);

// Without `replace`, fails with EEXIST when `to` exists, however the two
// of us race to it.
bool RenameFile(const std::string& from, const std::string& to, bool replace);

// Whether `path` names a device by its name alone, with no file behind it
// to rename over: under Windows NUL, CON, PRN, AUX, COM1-9, LPT1-9 (in any
// folder, with any extension, in any case) and every \\.\ path. Never
// under POSIX, where a device is a file like any other.
bool IsDeviceName(const std::string& path);

// Whether the descriptor is a terminal, where a progress bar may redraw itself.
bool IsTerminal(int descriptor);

// Whether we may make files in `folder`.
bool CanWriteInto(const std::string& folder);

// The permissions a new file or folder gets: 0666 or 0777 less the umask.
unsigned NewFileMode(bool folder);

// Who owns a file: its user and group, or -1 where the system does not say.
struct FileOwner {
  long user = -1, group = -1;
};
FileOwner OwnerOf(const std::string& path);

// Gives `path` to `owner` where we may (root may; a user may give a file to
// a group of theirs), leaving it as it is otherwise or where `owner` is
// unknown or already ours.
void GiveTo(const std::string& path, const FileOwner& owner);

// The folder for temporary files ($TMPDIR, else /tmp; Windows' GetTempPath).
// Throws HostError naming it, and the variable it came from, when it is not
// a folder there: the user's to mend, as any other name of theirs.
std::string TemporaryFolder();

}  // namespace vortiga
