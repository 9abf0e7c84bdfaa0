// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/platform/module_check.h"
#include "host/platform/module_code.h"
#include "host/platform/module_guard.h"
#include "host/platform/module_loader.h"

namespace vortiga {

namespace {

// Windows words some refusals about "%1", the file it could not load; the
// inserts are left alone (reading them from nothing would crash) and the
// name is put in their place.
std::string LastErrorText(const std::string& path) {
  char buffer[512] = {};
  const DWORD code = GetLastError();
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      code, 0, buffer, sizeof buffer, nullptr);
  std::string text(buffer, length);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  for (std::size_t at; (at = text.find("%1")) != std::string::npos;) text.replace(at, 2, "'" + path + "'");
  return text.empty() ? "error " + std::to_string(code) : text;
}

// Committed pages that may be read, asked of the memory manager rather
// than found out by a fault.
bool Readable(const void* at, std::size_t size) {
  const auto* from = static_cast<const char*>(at);
  const char* end = from + size;
  while (from < end) {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(from, &region, sizeof region) == 0 || region.State != MEM_COMMIT) return false;
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if ((region.Protect & readable) == 0 || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0)
      return false;
    from = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
  }
  return true;
}

const char* MachineName(WORD machine) {
  switch (machine) {
    case IMAGE_FILE_MACHINE_I386: return "x86, 32-bit";
    case IMAGE_FILE_MACHINE_AMD64: return "x86-64, a 64-bit DLL";
    case IMAGE_FILE_MACHINE_ARM64: return "ARM, 64-bit";
    case IMAGE_FILE_MACHINE_ARMNT: return "ARM, 32-bit";
    case IMAGE_FILE_MACHINE_IA64: return "Itanium";
    default: return "an unknown machine";
  }
}

#if defined(_M_IX86) || defined(__i386__)
constexpr WORD kOurMachine = IMAGE_FILE_MACHINE_I386;
#elif defined(_M_X64) || defined(__x86_64__)
constexpr WORD kOurMachine = IMAGE_FILE_MACHINE_AMD64;
#else
constexpr WORD kOurMachine = IMAGE_FILE_MACHINE_UNKNOWN;  // not checked
#endif

// Only a file on a disk is opened: a pipe's open waits for its other end.
void CheckRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;  // LoadLibrary says why
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    throw HostError("cannot load module '" + path + "': it is a folder, not a module file");
  }
  const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  if (type != FILE_TYPE_DISK) {
    throw HostError("cannot load module '" + path + "': it is " +
                    (type == FILE_TYPE_PIPE ? "a pipe" : "a device") + ", not a module file");
  }
}

// The loader maps each section's bytes from the file; a file cut short is
// named as such before LoadLibrary sees it, and a DLL for another machine
// (LoadLibrary says only that it is not a valid application). A file that
// is no PE at all is left to LoadLibrary, which refuses it in words of its
// own.
void CheckPe(const std::string& path) {
  CheckRegularFile(path);
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return;  // LoadLibrary says why
  const auto size = std::uint64_t(in.tellg());
  const auto read = [&](std::uint64_t at, void* into, std::size_t count) {
    if (at > size || count > size - at) return false;
    in.seekg(std::streamoff(at));
    return bool(in.read(static_cast<char*>(into), std::streamsize(count)));
  };
  IMAGE_DOS_HEADER dos{};
  if (read(0, &dos, 4) && std::memcmp(&dos, "\x7f" "ELF", 4) == 0) {
    throw HostError("cannot load module '" + path +
                    "': built for another kind of machine (an ELF library, not a Windows DLL)");
  }
  if (!read(0, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return;
  const std::string damaged = "module '" + path + "' is truncated or damaged: ";
  DWORD signature = 0;
  IMAGE_FILE_HEADER header{};
  const auto at = std::uint64_t(std::uint32_t(dos.e_lfanew));
  if (!read(at, &signature, sizeof signature) || signature != IMAGE_NT_SIGNATURE ||
      !read(at + sizeof signature, &header, sizeof header)) {
    throw HostError(damaged + "its PE header lies past its " + std::to_string(size) + " bytes");
  }
  if (kOurMachine != IMAGE_FILE_MACHINE_UNKNOWN && header.Machine != kOurMachine) {
    throw HostError("cannot load module '" + path + "': built for another kind of machine (" +
                    MachineName(header.Machine) + "), not for this one (" + MachineName(kOurMachine) + ")");
  }
  const std::uint64_t sections = at + sizeof signature + sizeof header + header.SizeOfOptionalHeader;
  std::vector<IMAGE_SECTION_HEADER> table(header.NumberOfSections);
  if (!table.empty() && !read(sections, table.data(), table.size() * sizeof table[0])) {
    throw HostError(damaged + "its section table lies past its " + std::to_string(size) + " bytes");
  }
  for (const IMAGE_SECTION_HEADER& section : table) {
    if (std::uint64_t(section.PointerToRawData) + section.SizeOfRawData > size) {
      throw HostError(damaged + "a section of " + std::to_string(section.SizeOfRawData) + " bytes at " +
                      std::to_string(section.PointerToRawData) + " reaches past its " + std::to_string(size) +
                      " bytes");
    }
  }
}

QueryModuleRoutine AsRoutine(FARPROC proc) {
  return reinterpret_cast<QueryModuleRoutine>(reinterpret_cast<void*>(proc));
}

}  // namespace

LoadedModule LoadModule(const std::string& path) {
  CheckPe(path);
  const ModuleLoading loading(path);  // its constructors run in LoadLibrary
  HMODULE handle = LoadLibraryA(path.c_str());
  if (handle == nullptr) throw HostError("cannot load module '" + path + "': " + LastErrorText(path));
  const FARPROC byName = GetProcAddress(handle, "QueryModule");
  if (byName == nullptr) {
    FreeLibrary(handle);
    throw HostError("module '" + path + "' has no QueryModule export");
  }
  const FARPROC byOrdinal = GetProcAddress(handle, MAKEINTRESOURCEA(1));
  const ModuleCode code = FindModuleCode(handle);
  const int guard = GuardModule(handle, code, path);
  try {
    CheckInCode(reinterpret_cast<const void*>(byName), "QueryModule", path, code);
    CheckDescriptor(AsRoutine(byName)(), path, code, Readable);
  } catch (...) {
    UnguardModule(guard);
    FreeLibrary(handle);
    throw;
  }
  return {handle, AsRoutine(byName), AsRoutine(byOrdinal), guard};
}

void UnloadModule(LoadedModule& module) {
  UnguardModule(module.guard);
  if (module.handle != nullptr) FreeLibrary(static_cast<HMODULE>(module.handle));
  module = {};
}

std::string DefaultModulePath() {
  char buffer[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  std::string self(buffer, length);
  const auto slash = self.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "Vortiga.svp";
}

}  // namespace vortiga
