// SPDX-License-Identifier: GPL-2.0-or-later
// host/io: the file version a Windows module's version block carries, read
// from the file's bytes by any build: the native tool reports the version of
// the Vortiga.svp installed beside its Vortiga.so, which no ELF file carries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vortiga {

// "1.0.0.1" from the fixed part of the first VS_VERSION_INFO block in the
// bytes, or nothing when they hold none (an ELF file, a DLL without one).
std::optional<std::string> FixedFileVersion(std::span<const std::uint8_t> bytes);

// The same for a file; nothing when it cannot be read or holds no block.
std::optional<std::string> FileVersionOf(const std::string& path);

}  // namespace vortiga
