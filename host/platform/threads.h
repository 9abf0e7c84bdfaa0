// SPDX-License-Identifier: GPL-2.0-or-later
// host: a handful of threads started together, behind one call, so the
// frame command needs no platform header. std::thread natively; CreateThread
// on Windows, where Debian's MinGW (win32 threads) has no std::thread.
#pragma once

#include <functional>

namespace vortiga {

// Runs body(0) ... body(count - 1), each on a thread of its own, and returns
// once all have finished. body must not throw. Throws HostError when a
// thread cannot be started, after the ones already started have finished.
void RunOnThreads(int count, const std::function<void(int)>& body);

}  // namespace vortiga
