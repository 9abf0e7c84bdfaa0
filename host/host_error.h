// host: the one kind of failure the tool reports: a line for stderr, exit status 2.
#pragma once

#include <stdexcept>

struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
