// SPDX-License-Identifier: GPL-2.0-or-later
// host: what can be known of a module file before trusting it. A file that
// is cut short dies inside the loader (the kernel maps pages the file no
// longer has), a QueryModule that is data, or returns null or a stray
// pointer, dies at the first call through it. Each is told instead, in one
// line naming the file.
#pragma once

#include <cstddef>
#include <string>

#include "module/module_descriptor.h"

namespace vortiga {

// Throws HostError unless the seven words read as a descriptor: headWord 0,
// hostBits 7, every routine set, a display name of at most 255 characters.
// `readable(at, size)` tells whether memory may be read, the platform's
// way.
void CheckDescriptor(const ModuleDescriptor* descriptor, const std::string& path,
                     bool (*readable)(const void* at, std::size_t size));

}  // namespace vortiga
