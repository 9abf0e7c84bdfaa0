// SPDX-License-Identifier: GPL-2.0-or-later
// core: a broken promise between our own parts (frames asked for out of
// order, a snapshot made before its samples came), never the user's input.
// Hosts report it as a failure while running, not as bad usage.
#pragma once

#include <stdexcept>

namespace vortiga {

struct InternalError : std::logic_error {
  using std::logic_error::logic_error;
};

}  // namespace vortiga
