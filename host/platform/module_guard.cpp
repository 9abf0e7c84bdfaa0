// SPDX-License-Identifier: GPL-2.0-or-later
// The portable half of the guard: the modules watched and the one line.
#include "host/platform/module_guard.h"

#include <atomic>
#include <cstring>

#include "host/platform/interrupt.h"
#include "host/platform/module_guard_steps.h"
#include "host/platform/signal_steps.h"

namespace vortiga {

namespace {

// Keeps a fixed table of watched modules and the path of the one being loaded, all in static
// storage, so that looking them up during an exit allocates nothing. GuardModule claims, fills and
// arms a place, and UnguardModule frees it. The platform's half asks ModuleBeingLoaded and
// ModuleRunningAt whose exit it is, and passes the path to EndForModule.
constexpr int kPlaces = 8;
constexpr std::size_t kLongestPath = 1024;

struct Watched {
  // `claimed` reserves the place for one caller; `armed` tells readers that `code` and `path` are
  // filled in.
  std::atomic<bool> claimed{false}, armed{false};
  ModuleCode code;
  char path[kLongestPath] = {};
};
Watched watched[kPlaces];

std::atomic<int> loadingCount{0};
char loadingPath[kLongestPath] = {};

void CopyPath(char* into, const std::string& path) {
  const std::size_t length = std::min(path.size(), kLongestPath - 1);
  std::memcpy(into, path.data(), length);
  into[length] = '\0';
}

}  // namespace

ModuleLoading::ModuleLoading(const std::string& path) {
  CopyPath(loadingPath, path);
  // Raised after the path is copied, since ModuleBeingLoaded hands the path out once the count is
  // above zero.
  ++loadingCount;
  WatchForModuleExits();
}

ModuleLoading::~ModuleLoading() { --loadingCount; }

int GuardModule(void* handle, const ModuleCode& code, const std::string& path) {
  WatchForModuleExits();
  for (int ticket = 0; ticket < kPlaces; ++ticket) {
    Watched& place = watched[ticket];
    // exchange returns the old value, so of two threads after the same free place only one gets
    // it.
    if (place.claimed.exchange(true)) continue;
    place.code = code;
    CopyPath(place.path, path);
    place.armed = true;
    RedirectModuleExits(handle);
    return ticket;
  }
  return -1;
}

void UnguardModule(int ticket) {
  if (ticket < 0) return;
  // Disarmed before it is given up: the other way round, a new owner could arm the place and find
  // it disarmed here.
  watched[ticket].armed = false;
  watched[ticket].claimed = false;
}

const char* ModuleRunningAt(const void* address) {
  for (Watched& place : watched) {
    if (place.armed && place.code.Holds(address)) return place.path;
  }
  return nullptr;
}

const char* ModuleBeingLoaded() { return loadingCount > 0 ? loadingPath : nullptr; }

void EndForModule(const char* path) {
  RemoveTemporariesNow();
  // Room enough: 47 characters here, at most 1023 of path, 3 to close and the final zero make 1074
  // of 1088 bytes.
  char line[kLongestPath + 64] = "vortiga: the module ended the process (module '";
  std::strncat(line, path, kLongestPath);
  std::strcat(line, "')\n");
  ExitNow(line);
}

}  // namespace vortiga
