// SPDX-License-Identifier: GPL-2.0-or-later
// host/platform: routines looked up by name at run time, in the libraries
// the process has loaded (natively only): to wrap a library's routine that
// another library calls, and to reach a library SDL or libsndfile loaded on
// their own.
#pragma once

namespace vortiga {

// The definition of `name` in the libraries after the program: the one a
// routine of ours named the same stands in front of. Null when none is loaded.
void* NextDefinition(const char* name);

// `name` in the already loaded library `library` ("libX11.so.6"); null when
// that library is not loaded or has no such routine. Never loads it.
void* LoadedRoutine(const char* library, const char* name);

}  // namespace vortiga
