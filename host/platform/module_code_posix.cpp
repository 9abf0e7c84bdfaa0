// SPDX-License-Identifier: GPL-2.0-or-later
#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "host/platform/module_code.h"

namespace vortiga {

namespace {

// Finds a library's executable segments in the loader's list of objects. FindModuleCode turns the
// handle into a link_map and hands it, inside a Search, through dl_iterate_phdr to Visit, which
// passes over other objects and fills in the ranges at the one that matches.
struct Search {
  const link_map* library;
  ModuleCode code;
};

// The loader's list of objects holds the module under the name and load
// address dlopen gave it.
int Visit(dl_phdr_info* info, std::size_t, void* data) {
  auto& search = *static_cast<Search*>(data);
  if (info->dlpi_addr != search.library->l_addr || info->dlpi_name == nullptr ||
      std::strcmp(info->dlpi_name, search.library->l_name) != 0) {
    return 0;
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
    if (search.code.count == ModuleCode::kMostRanges) break;
    // Segment addresses count from the load address: loaded at 0x70000000, a segment at 0x1000 of
    // 0x2000 bytes gives [0x70001000, 0x70003000).
    const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
    search.code.ranges[search.code.count++] = {begin, begin + segment.p_memsz};
  }
  // Any value but 0 ends the walk.
  return 1;
}

}  // namespace

ModuleCode FindModuleCode(void* handle) {
  Search search{nullptr, {}};
  link_map* library = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &library) != 0 || library == nullptr) return {};
  search.library = library;
  dl_iterate_phdr(Visit, &search);
  return search.code;
}

}  // namespace vortiga
