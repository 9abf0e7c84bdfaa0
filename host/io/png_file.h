// host: a frame as a picture. Each pixel word is read as 0x00RRGGBB; the
// top byte is not shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vortiga {

// Throws HostError when the file cannot be written; writes atomically.
void WritePng(const std::string& path, const std::vector<std::uint32_t>& pixels, std::int32_t width,
              std::int32_t height, std::int32_t pitch);

}  // namespace vortiga
