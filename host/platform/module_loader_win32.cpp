#include <windows.h>

#include <string>

#include "host/host_error.h"
#include "host/platform/module_loader.h"

namespace vortiga {

namespace {

std::string LastErrorText() {
  char buffer[512] = {};
  const DWORD code = GetLastError();
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      code, 0, buffer, sizeof buffer, nullptr);
  std::string text(buffer, length);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  return text.empty() ? "error " + std::to_string(code) : text;
}

QueryModuleRoutine AsRoutine(FARPROC proc) {
  return reinterpret_cast<QueryModuleRoutine>(reinterpret_cast<void*>(proc));
}

}  // namespace

LoadedModule LoadModule(const std::string& path) {
  HMODULE handle = LoadLibraryA(path.c_str());
  if (handle == nullptr) throw HostError("cannot load module '" + path + "': " + LastErrorText());
  const FARPROC byName = GetProcAddress(handle, "QueryModule");
  if (byName == nullptr) {
    FreeLibrary(handle);
    throw HostError("module '" + path + "' has no QueryModule export");
  }
  const FARPROC byOrdinal = GetProcAddress(handle, MAKEINTRESOURCEA(1));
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
