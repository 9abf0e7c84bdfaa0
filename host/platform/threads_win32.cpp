// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/platform/threads.h"

namespace vortiga {

namespace {

// Runs the body on raw Win32 threads: each is handed the address of its own ThreadStart, which
// ThreadMain turns into one call of the body, and RunOnThreads waits for those it started before
// it returns or throws.
struct ThreadStart {
  const std::function<void(int)>* body;
  int index;
};

DWORD WINAPI ThreadMain(LPVOID parameter) {
  const auto* start = static_cast<const ThreadStart*>(parameter);
  (*start->body)(start->index);
  return 0;
}

}  // namespace

void RunOnThreads(int count, const std::function<void(int)>& body) {
  // Sized in full before the first thread starts and not resized after, since the threads hold
  // pointers to its elements.
  std::vector<ThreadStart> starts(static_cast<std::size_t>(count));
  std::vector<HANDLE> threads;
  threads.reserve(starts.size());
  std::string failure;
  for (int i = 0; i < count; ++i) {
    starts[std::size_t(i)] = {&body, i};
    HANDLE thread = CreateThread(nullptr, 0, ThreadMain, &starts[std::size_t(i)], 0, nullptr);
    if (thread == nullptr) {
      failure = "cannot start thread " + std::to_string(i + 1) + " of " + std::to_string(count) + ": error " +
                std::to_string(GetLastError());
      // The threads already started still use starts and body, so they are waited for below.
      break;
    }
    threads.push_back(thread);
  }
  // One wait per thread: WaitForMultipleObjects takes at most 64 handles.
  for (HANDLE thread : threads) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  if (!failure.empty()) throw HostError(failure);
}

}  // namespace vortiga
