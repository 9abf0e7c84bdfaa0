// SPDX-License-Identifier: GPL-2.0-or-later
// host/audio: the one kind of failure of decoding and snapshot building: a damaged,
// empty or unreadable input, told in one line that names it.
#pragma once

#include <stdexcept>

namespace vortiga {

struct AudioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vortiga
