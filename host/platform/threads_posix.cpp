// SPDX-License-Identifier: GPL-2.0-or-later
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/host_error.h"
#include "host/platform/threads.h"

namespace vortiga {

// Starts one std::thread per index and joins those that did start before it reports a failed
// start, so what body refers to need only outlive this call.
void RunOnThreads(int count, const std::function<void(int)>& body) {
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(count));
  std::string failure;
  for (int i = 0; i < count && failure.empty(); ++i) {
    try {
      threads.emplace_back(body, i);
    } catch (const std::system_error& e) {
      failure =
          "cannot start thread " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " + e.what();
    }
  }
  // Has to come before the throw: destroying a std::thread that is still joinable calls
  // std::terminate.
  for (auto& thread : threads) thread.join();
  if (!failure.empty()) throw HostError(failure);
}

}  // namespace vortiga
