// SPDX-License-Identifier: GPL-2.0-or-later
// host: the module file's version block, read back through the system's
// version API, as `key: value` pairs. Empty where the platform has none.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vortiga {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

KeyValues ReadVersionBlock(const std::string& path);

}  // namespace vortiga
