// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/platform/version_block.h"

namespace vortiga {

// ELF modules carry no version resource.
KeyValues ReadVersionBlock(const std::string&) { return {}; }

}  // namespace vortiga
