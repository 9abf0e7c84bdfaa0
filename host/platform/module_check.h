// SPDX-License-Identifier: GPL-2.0-or-later
// host: what can be known of a module file before trusting it. A file that
// is cut short dies inside the loader (the kernel maps pages the file no
// longer has), a QueryModule that is data, or returns null or a stray
// pointer, dies at the first call through it, and so does a hook that is
// null, data, or another library's routine (libc's exit ends the tool in
// silence). Each is told instead, in one line naming the file and the
// routine, before any hook is called.
#pragma once

#include <cstddef>
#include <string>

#include "host/platform/module_code.h"
#include "module/module_descriptor.h"

namespace vortiga {

// Throws HostError unless the seven words read as a descriptor: headWord 0,
// hostBits 7, every routine set and inside the module's `code` (unless the
// loader could not tell where that is: no ranges), a display name of at most
// 255 characters. `readable(at, size)` tells whether memory may be read,
// the platform's way.
void CheckDescriptor(const ModuleDescriptor* descriptor, const std::string& path, const ModuleCode& code,
                     bool (*readable)(const void* at, std::size_t size));

// Throws HostError unless `routine` (named `name` in the message) lies in
// the module's `code`, or `code` has no ranges.
void CheckInCode(const void* routine, const char* name, const std::string& path, const ModuleCode& code);

}  // namespace vortiga
