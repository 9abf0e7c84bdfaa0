// SPDX-License-Identifier: GPL-2.0-or-later
// host/platform: where a plug-in's own shared object lies, so a plug-in that
// a host loads from a folder of its choosing (a Kodi add-on, say) can find
// the module file installed beside it. POSIX only: the Windows tool finds
// its module beside the program (DefaultModulePath).
#pragma once

#include <string>

namespace vortiga {

// The folder of the loaded shared object (or program) that holds `code`, an
// address inside it; empty when the loader does not know it.
std::string FolderOfLibraryHolding(const void* code);

}  // namespace vortiga
