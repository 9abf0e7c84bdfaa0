// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "host/host_error.h"
#include "host/platform/version_block.h"
#include "host/text.h"

namespace vortiga {

namespace {

// Reads a module's version block into an ordered list of pairs: the resource languages, then the
// numeric fields of the fixed part, then the strings of a single table. That table's name comes
// from the block's translation entry, so the entry is looked up before the strings are queried.
// VerQueryValueA hands back pointers into the block buffer, which must stay alive and unmoved
// until the last value is copied out.
constexpr const char* kStringKeys[] = {
    "Comments",     "CompanyName",    "FileDescription", "FileVersion",
    "InternalName", "LegalCopyright", "LegalTrademarks", "OriginalFilename",
    "PrivateBuild", "ProductName",    "ProductVersion",  "SpecialBuild",
};

std::string Version(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
         std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

// The last argument carries the address of the caller's vector; returning TRUE keeps the
// enumeration going.
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found) {
  reinterpret_cast<std::vector<WORD>*>(found)->push_back(language);
  return TRUE;
}

// Resource languages of version resource 1, e.g. "0x1009".
std::string ResourceLanguages(const std::string& path) {
  // Mapped as data, so none of the module's code runs, DllMain included.
  HMODULE data = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (data == nullptr) return "";
  std::vector<WORD> languages;
  EnumResourceLanguagesA(data, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1), CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  FreeLibrary(data);
  std::string text;
  for (WORD language : languages) text += (text.empty() ? "" : " ") + Hex(language, 4);
  return text;
}

}  // namespace

KeyValues ReadVersionBlock(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) throw HostError("module '" + path + "' has no version block");
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) {
    throw HostError("cannot read the version block of '" + path + "'");
  }

  KeyValues values;
  values.emplace_back("versionResourceLanguage", ResourceLanguages(path));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    values.emplace_back("fileVersion", Version(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
    values.emplace_back("productVersion", Version(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
    values.emplace_back("fileFlagsMask", Hex(fixed->dwFileFlagsMask, 1));
    values.emplace_back("fileFlags", Hex(fixed->dwFileFlags, 1));
    values.emplace_back("fileOS", Hex(fixed->dwFileOS, 1));
    values.emplace_back("fileType", std::to_string(fixed->dwFileType));
    values.emplace_back("fileSubtype", std::to_string(fixed->dwFileSubtype));
    // Widened to 64 bits before the shift, or the high half would be lost: halves 1 and 2 give
    // 4294967298.
    values.emplace_back("fileDate",
                        std::to_string(std::uint64_t{fixed->dwFileDateMS} << 32 | fixed->dwFileDateLS));
  }

  WORD* translation = nullptr;
  // Stays in use when the block has no translation entry of at least 4 bytes.
  std::string table = "000004b0";
  if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                     &length) &&
      translation && length >= 4) {
    // Only the first pair of WORDs is used, even if the block lists more translations.
    values.emplace_back("translation", Hex(translation[0], 4) + " " + Hex(translation[1], 4));
    char key[16];
    // 0x0409 and 0x04b0 give "040904b0": eight digits and the terminator, well within key.
    std::snprintf(key, sizeof key, "%04x%04x", translation[0], translation[1]);
    table = key;
  }
  values.emplace_back("stringTable", table);
  for (const char* key : kStringKeys) {
    const std::string query = "\\StringFileInfo\\" + table + "\\" + key;
    char* text = nullptr;
    UINT chars = 0;
    if (VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &chars) && text) {
      values.emplace_back(key, std::string(text));
    } else {
      // An absent string keeps its place, so the list has an entry for every key.
      values.emplace_back(key, "(absent)");
    }
  }
  return values;
}

}  // namespace vortiga
