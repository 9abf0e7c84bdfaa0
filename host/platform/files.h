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
// nor truncated. A FIFO's open waits for its reader.
int OpenForWriting(const std::string& path);

// A second descriptor for the same open file, or -1.
int DuplicateDescriptor(int descriptor);

// A name another process can open our descriptor by ("/proc/PID/fd/N"), or
// "" where there is none.
std::string DescriptorPath(int descriptor);

// Writes what the descriptor takes at once, going on after an interrupt:
// how many bytes, 0 only for a size of 0, or -1.
long WriteSome(int descriptor, const void* data, std::size_t size);
// Writes all of it, going on after a short write (files.cpp, on WriteSome).
bool WriteAll(int descriptor, const void* data, std::size_t size);
bool CloseFile(int descriptor);

// Without `replace`, fails with EEXIST when `to` exists, however the two
// of us race to it.
bool RenameFile(const std::string& from, const std::string& to, bool replace);

// Whether we may make files in `folder`.
bool CanWriteInto(const std::string& folder);

// The permissions a new file or folder gets: 0666 or 0777 less the umask.
unsigned NewFileMode(bool folder);

}  // namespace vortiga
