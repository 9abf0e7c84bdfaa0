// SPDX-License-Identifier: GPL-2.0-or-later
#include <dlfcn.h>

#include <filesystem>

#include "host/platform/library_folder.h"

namespace vortiga {

// Asks dladdr which loaded object holds the address and returns the folder part of that object's
// path, symbolic links resolved.
std::string FolderOfLibraryHolding(const void* code) {
  Dl_info info{};
  if (dladdr(code, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') return {};
  std::error_code ec;
  const auto file = std::filesystem::canonical(info.dli_fname, ec);
  // If canonical fails, the loader's name is used as it stands, and a bare file name then gives an
  // empty folder.
  return ec ? std::filesystem::path(info.dli_fname).parent_path().string() : file.parent_path().string();
}

}  // namespace vortiga
