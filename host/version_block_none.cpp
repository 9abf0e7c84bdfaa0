#include "host/version_block.h"

// ELF modules carry no version resource.
KeyValues ReadVersionBlock(const std::string&) { return {}; }
