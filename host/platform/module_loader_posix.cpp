#include <dlfcn.h>

#include <filesystem>

#include "host/host_error.h"
#include "host/platform/module_loader.h"

namespace vortiga {

LoadedModule LoadModule(const std::string& path) {
  // dlopen searches the library path for a bare name; a module file is a file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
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
  return {handle, reinterpret_cast<QueryModuleRoutine>(symbol), nullptr};
}

void UnloadModule(LoadedModule& module) {
  if (module.handle != nullptr) dlclose(module.handle);
  module = {nullptr, nullptr, nullptr};
}

std::string DefaultModulePath() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "Vortiga.so";
  return (self.parent_path() / "Vortiga.so").string();
}

}  // namespace vortiga
