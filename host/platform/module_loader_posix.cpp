// SPDX-License-Identifier: GPL-2.0-or-later
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/host_error.h"
#include "host/platform/module_check.h"
#include "host/platform/module_code.h"
#include "host/platform/module_guard.h"
#include "host/platform/module_loader.h"

namespace vortiga {

namespace {

using Header = ElfW(Ehdr);
using Segment = ElfW(Phdr);

bool Within(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

#if defined(__x86_64__)
constexpr unsigned kOurMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kOurMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned kOurMachine = EM_386;
#elif defined(__arm__)
constexpr unsigned kOurMachine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned kOurMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr unsigned kOurMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr unsigned kOurMachine = EM_S390;
#else
constexpr unsigned kOurMachine = EM_NONE;  // not checked
#endif

std::string MachineName(unsigned machine, unsigned char wordClass) {
  const bool wide = wordClass == ELFCLASS64;
  switch (machine) {
    case EM_386: return "x86, 32-bit";
    case EM_X86_64: return wide ? "x86-64" : "x86-64, 32-bit words";
    case EM_ARM: return "ARM, 32-bit";
    case EM_AARCH64: return "ARM, 64-bit";
    case EM_RISCV: return wide ? "RISC-V, 64-bit" : "RISC-V, 32-bit";
    case EM_PPC64: return "POWER, 64-bit";
    case EM_PPC: return "POWER, 32-bit";
    case EM_S390: return "IBM Z";
    case EM_MIPS: return "MIPS";
    default: return "machine " + std::to_string(machine) + (wide ? ", 64-bit" : ", 32-bit");
  }
}

// "a FIFO": what is there instead of a file.
std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Only a regular file (or a link to one) is opened: the open of a FIFO
// would wait for a writer, a device's could be anything. The loader maps
// every loadable segment straight from the file: one that reaches past the
// file's end is a page the kernel cannot fill, and a SIGBUS inside dlopen.
// A library for another machine is told as such (dlopen says only that it
// cannot open it). A file that is no ELF at all is left to dlopen, which
// refuses it in words of its own.
void CheckElf(const std::string& path, const std::string& file) {
  const std::string cannot = "cannot load module '" + path + "': ";
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) throw HostError(cannot + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) throw HostError(cannot + "it is " + KindOf(info.st_mode) + ", not a module file");
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // no wait, should it change meanwhile
  if (fd < 0) throw HostError(cannot + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) throw HostError(cannot + "not a regular file");
  const auto size = std::uint64_t(info.st_size);
  Header header{};
  const ssize_t got = pread(fd, &header, sizeof header, 0);
  if (got >= 2 && std::memcmp(&header, "MZ", 2) == 0) {
    throw HostError(cannot + "built for another kind of machine (a Windows DLL, not a library of this system)");
  }
  if (got < EI_NIDENT || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return;
  const unsigned char ourClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  // e_machine sits at the same place in both classes and is read in the file's own byte order.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&header);
  const unsigned machine = got >= 20 ? (header.e_ident[EI_DATA] == ELFDATA2MSB ? bytes[18] << 8 | bytes[19]
                                                                               : bytes[19] << 8 | bytes[18])
                                     : EM_NONE;
  const bool ourOrder = header.e_ident[EI_DATA] == (std::endian::native == std::endian::little ? ELFDATA2LSB
                                                                                              : ELFDATA2MSB);
  if (header.e_ident[EI_CLASS] != ourClass || !ourOrder ||
      (kOurMachine != EM_NONE && machine != kOurMachine)) {
    throw HostError(cannot + "built for another kind of machine (" +
                    MachineName(machine, header.e_ident[EI_CLASS]) + "), not for this one (" +
                    MachineName(kOurMachine, ourClass) + ")");
  }
  const std::string damaged = "module '" + path + "' is truncated or damaged: ";
  if (got != ssize_t(sizeof header) || header.e_phentsize != sizeof(Segment)) {
    throw HostError(damaged + "its ELF header is cut short or unlike any this system loads");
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
  const ModuleLoading loading(path);  // its constructors run in dlopen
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
  const ModuleCode code = FindModuleCode(handle);
  const int guard = GuardModule(handle, code, path);
  try {
    CheckInCode(symbol, "QueryModule", path, code);
    CheckDescriptor(query(), path, code, Readable);
  } catch (...) {
    UnguardModule(guard);
    dlclose(handle);
    throw;
  }
  return {handle, query, nullptr, guard};
}

void UnloadModule(LoadedModule& module) {
  UnguardModule(module.guard);
  if (module.handle != nullptr) dlclose(module.handle);
  module = {};
}

// Beside the tool proper, as it lies in a build tree and once installed
// (PREFIX/lib/vortiga/vortiga, which the launcher PREFIX/bin/vortiga
// becomes), so the module's files stay out of the PATH's folder; for a tool
// proper put in PREFIX/bin, PREFIX/lib/vortiga.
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
