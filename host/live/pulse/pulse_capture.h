// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: one capture stream of two float channels from a source: the
// monitor of an output, or an input. What arrives on libpulse's thread waits
// here until the loop takes it. The stream never follows its source to
// another one: a source that vanishes ends the capture, and listen with it.
// The sample heard now is the ones received plus what the server says is
// on its way to us (the stream's latency: the source's own, less an output's
// for its monitor, and what waits at the server, as of the server's last
// report, asked for every frame, plus the time since). libpulse's own
// interpolation is not used: under pulseaudio it put a new capture's sound
// 120 ms ahead of the server's reports, taking a second or two to come to
// them, and for a playback it eased over seconds toward PipeWire's new
// latency after the graph changed its period.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/live/pulse/pulse_sources.h"
#include "host/live/pulse/pulse_stream.h"

namespace vortiga {

class PulseCapture {
 public:
  // Captures at the source's own rate (48 kHz when it is outside what the
  // analysis takes). Throws RunError when the server refuses or goes away.
  PulseCapture(const PulseConnection& connection, const CaptureSource& source);
  PulseCapture(const PulseCapture&) = delete;
  PulseCapture& operator=(const PulseCapture&) = delete;

  std::int64_t Rate() const { return rate_; }

  // Appends the stereo frames that arrived since the last call to `out`
  // (interleaved) and returns how many.
  std::size_t Take(std::vector<float>& out);
  // Stereo frames taken so far.
  std::int64_t Taken() const { return taken_; }
  // The frame heard now, counted like Taken(): the frames the server handed
  // over, plus how long ago the next one was heard as the server's last
  // report has it, carried on by the wall clock (negative for a monitor
  // holding sound its output has not played yet). Asks for the next report.
  // Empty until the server has reported a latency.
  std::optional<std::int64_t> Heard();

  // Throws RunError when the server or the source went away.
  void ThrowIfFailed() { stream_.ThrowIfFailed(); }

 private:
  static void Readable(pa_stream*, std::size_t, void* self);

  // Before the stream: its callback may fill them while it is being connected.
  std::int64_t rate_;
  std::vector<float> arrived_;  // filled on libpulse's thread, under the lock
  std::int64_t taken_ = 0;
  PulseStream stream_;
};

}  // namespace vortiga
