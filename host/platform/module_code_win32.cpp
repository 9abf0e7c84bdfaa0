// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include "host/platform/module_code.h"

namespace vortiga {

// The image as the loader mapped it: its sections marked executable.
ModuleCode FindModuleCode(void* handle) {
  ModuleCode code;
  // The handle LoadLibrary returns is the address the image is mapped at, so every offset in its
  // headers is added to it.
  auto* base = static_cast<const BYTE*>(handle);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
  for (unsigned i = 0; i < headers->FileHeader.NumberOfSections && code.count < ModuleCode::kMostRanges;
       ++i, ++section) {
    if ((section->Characteristics & IMAGE_SCN_MEM_EXECUTE) == 0) continue;
    // With the image at 0x10000000, a section at 0x1000 of 0x2340 bytes gives [0x10001000,
    // 0x10003340).
    const auto begin = reinterpret_cast<std::uintptr_t>(base) + section->VirtualAddress;
    code.ranges[code.count++] = {begin, begin + section->Misc.VirtualSize};
  }
  return code;
}

}  // namespace vortiga
