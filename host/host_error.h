// host: the two kinds of failure the tool reports, each as one line on
// stderr: HostError for bad usage or input (exit status 2), RunError for a
// failure while running, such as ffmpeg stopping or Ctrl-C (exit status 1).
#pragma once

#include <stdexcept>

namespace vortiga {

struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct RunError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vortiga
