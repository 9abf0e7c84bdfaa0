// SPDX-License-Identifier: GPL-2.0-or-later
// host/cli: `vortiga frame`, one DrawFrame call (or many) from files. Its
// options and Run are open to the host fuzzer, which feeds it files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/cli/commands.h"

namespace vortiga {

struct FrameOptions {
  std::string module;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::optional<std::int32_t> pitch;
  std::string snapshot;
  std::optional<std::string> in;
  std::string out;
  int repeat = 1;   // frames drawn one over the other
  int threads = 1;  // buffers drawn at once, each checked against a single-threaded run
  bool timing = false;
  bool force = false;  // an existing --out may be replaced
};
int RunFrame(const FrameOptions& options);

}  // namespace vortiga
