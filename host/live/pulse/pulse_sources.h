// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: the sound server's capture sources: the monitors of its
// outputs (what the machine plays) and its inputs (microphones, line in).
// `vortiga listen` shows the monitor of the default output unless told
// otherwise: the sound the user hears, not the microphone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/live/pulse/pulse_connection.h"

namespace vortiga {

struct CaptureSource {
  std::string name;         // what --source takes
  std::string description;  // what a person reads
  std::string monitorOf;    // the output it monitors, or empty for an input
  std::int64_t rate = 0;
  int channels = 0;
};

// Every source the server has, in its order. Throws RunError when the server goes.
std::vector<CaptureSource> ListCaptureSources(const PulseConnection& connection);

// The name of the monitor of the server's default output; throws RunError
// when the server has no default output.
std::string DefaultListenSource(const PulseConnection& connection);

// The source named `name`; throws RunError naming it when there is none.
CaptureSource FindCaptureSource(const PulseConnection& connection, const std::string& name);

}  // namespace vortiga
