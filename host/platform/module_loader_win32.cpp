#include <windows.h>

#include <string>

#include "host/host_error.h"
#include "host/platform/module_check.h"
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

QueryModuleRoutine AsRoutine(FARPROC proc) {
  return reinterpret_cast<QueryModuleRoutine>(reinterpret_cast<void*>(proc));
}

}  // namespace

LoadedModule LoadModule(const std::string& path) {
  HMODULE handle = LoadLibraryA(path.c_str());
  if (handle == nullptr) throw HostError("cannot load module '" + path + "': " + LastErrorText(path));
  const FARPROC byName = GetProcAddress(handle, "QueryModule");
  if (byName == nullptr) {
    FreeLibrary(handle);
    throw HostError("module '" + path + "' has no QueryModule export");
  }
  const FARPROC byOrdinal = GetProcAddress(handle, MAKEINTRESOURCEA(1));
  try {
    CheckDescriptor(AsRoutine(byName)(), path, Readable);
  } catch (...) {
    FreeLibrary(handle);
    throw;
  }
  return {handle, AsRoutine(byName), AsRoutine(byOrdinal)};
}

void UnloadModule(LoadedModule& module) {
  if (module.handle != nullptr) FreeLibrary(static_cast<HMODULE>(module.handle));
  module = {nullptr, nullptr, nullptr};
}

std::string DefaultModulePath() {
  char buffer[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  std::string self(buffer, length);
  const auto slash = self.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "Vortiga.svp";
}

}  // namespace vortiga
