// SPDX-License-Identifier: GPL-2.0-or-later
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/host_error.h"
#include "host/platform/module_check.h"
#include "host/platform/module_loader.h"

namespace vortiga {

namespace {

using Header = ElfW(Ehdr);
using Segment = ElfW(Phdr);

bool Within(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

// The loader maps every loadable segment straight from the file: one that
// reaches past the file's end is a page the kernel cannot fill, and a
// SIGBUS inside dlopen. A file that is no ELF at all is left to dlopen,
// which refuses it in words of its own.
void CheckElf(const std::string& path, const std::string& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw HostError("cannot load module '" + path + "': " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    throw HostError("cannot load module '" + path + "': not a file");
  }
  const auto size = std::uint64_t(info.st_size);
  Header header{};
  if (pread(fd, &header, sizeof header, 0) != ssize_t(sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    return;
  }
  const std::string damaged = "module '" + path + "' is truncated or damaged: ";
  if (header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
      header.e_phentsize != sizeof(Segment)) {
    throw HostError("cannot load module '" + path + "': built for another kind of machine");
  }
  if (!Within(header.e_phoff, std::uint64_t(header.e_phnum) * sizeof(Segment), size)) {
    throw HostError(damaged + "its program headers lie past its " + std::to_string(size) + " bytes");
  }
  if (header.e_shnum > 0 &&
      !Within(header.e_shoff, std::uint64_t(header.e_shnum) * header.e_shentsize, size)) {
    throw HostError(damaged + "its section headers lie past its " + std::to_string(size) + " bytes");
  }
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Segment segment{};
    if (pread(fd, &segment, sizeof segment, off_t(header.e_phoff + i * sizeof segment)) !=
        ssize_t(sizeof segment)) {
      throw HostError(damaged + "its program headers cannot be read");
    }
    if ((segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC) &&
        !Within(segment.p_offset, segment.p_filesz, size)) {
      throw HostError(damaged + "a segment of " + std::to_string(segment.p_filesz) + " bytes at " +
                      std::to_string(segment.p_offset) + " reaches past its " + std::to_string(size) +
                      " bytes");
    }
  }
}

// Copies through the kernel, which answers EFAULT for memory we may not
// read instead of a signal.
bool Readable(const void* at, std::size_t size) {
  char copy[256];
  for (std::size_t done = 0; done < size;) {
    const std::size_t step = std::min(size - done, sizeof copy);
    iovec local{copy, step};
    iovec remote{const_cast<char*>(static_cast<const char*>(at) + done), step};
    const ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got < 0 && (errno == ENOSYS || errno == EPERM)) return true;  // no way to tell; trust it
    if (got != ssize_t(step)) return false;
    done += step;
  }
  return true;
}

}  // namespace

LoadedModule LoadModule(const std::string& path) {
  // dlopen searches the library path for a bare name; a module file is a file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  CheckElf(path, file);
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    throw HostError("cannot load module '" + path + "': " + (why ? why : "unknown error"));
  }
  void* symbol = dlsym(handle, "QueryModule");
  if (symbol == nullptr) {
    dlclose(handle);
    throw HostError("module '" + path + "' has no QueryModule export");
  }
  Dl_info where{};
  void* found = nullptr;
  const auto* entry = static_cast<const ElfW(Sym)*>(nullptr);
  if (dladdr1(symbol, &where, &found, RTLD_DL_SYMENT) != 0 &&
      (entry = static_cast<const ElfW(Sym)*>(found)) && ELF64_ST_TYPE(entry->st_info) != STT_FUNC &&
      ELF64_ST_TYPE(entry->st_info) != STT_GNU_IFUNC) {
    dlclose(handle);
    throw HostError("module '" + path + "' is not a Vortiga module: its QueryModule is not a routine");
  }
  const auto query = reinterpret_cast<QueryModuleRoutine>(symbol);
  try {
    CheckDescriptor(query(), path, Readable);
  } catch (...) {
    dlclose(handle);
    throw;
  }
  return {handle, query, nullptr};
}

void UnloadModule(LoadedModule& module) {
  if (module.handle != nullptr) dlclose(module.handle);
  module = {nullptr, nullptr, nullptr};
}

// Beside the tool in a build tree; PREFIX/lib/vortiga once installed in
// PREFIX/bin, so the module's files stay out of the PATH's folder.
std::string DefaultModulePath() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "Vortiga.so";
  const std::filesystem::path beside = self.parent_path() / "Vortiga.so";
  const std::filesystem::path installed = self.parent_path().parent_path() / "lib" / "vortiga" / "Vortiga.so";
  return (!std::filesystem::exists(beside, ec) && std::filesystem::exists(installed, ec) ? installed : beside)
      .string();
}

}  // namespace vortiga
