// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: the life of one stream on the sound server, the same for
// playback and capture: made for two float channels at a rate, connected,
// waited on until ready, checked, and torn down (callbacks off, disconnected,
// let go of). The playback and the capture own one each and add only what
// is theirs: what they connect with and what they do with the sound.
#pragma once

#include <pulse/pulseaudio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/live/pulse/pulse_connection.h"

namespace vortiga {

inline constexpr int kPulseChannels = 2;
inline constexpr std::size_t kPulseFrameBytes = kPulseChannels * sizeof(float);

// What a stream's failures are called, each followed by libpulse's words
// where `endedSaysWhy` (the server knows why), else as they are.
struct PulseStreamWords {
  std::string made;       // pa_stream_new refused: "... : why"
  std::string connected;  // the connect call refused: "... : why"
  std::string ended;      // the stream failed or ended while in use
  bool endedSaysWhy = true;
};

class PulseStream {
 public:
  // Makes the stream and calls `connect` on it with the lock held (to set
  // its own callbacks and call pa_stream_connect_playback or _record, giving
  // its result), then waits until the stream is ready. Throws RunError in the
  // words given when the server refuses or goes away, the stream let go of.
  PulseStream(const PulseConnection& connection, const std::string& name, std::int64_t rate,
              PulseStreamWords words, const std::function<int(pa_stream*, const pa_sample_spec&)>& connect);
  ~PulseStream();
  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;

  pa_stream* Get() const { return stream_; }
  const PulseConnection& Connection() const { return connection_; }

  // With the lock held: throws RunError when the server or the stream went away.
  void CheckState() const;
  // The same, taking the lock.
  void ThrowIfFailed() const;

  // With the lock held: asks the server for the stream's timing now, unless
  // the last question is still unanswered. libpulse asks less and less often
  // by itself (up to every 1.5 s), so a change in the server's latency
  // (PipeWire's moves by a period of its graph, some 40 ms, when another
  // stream changes the period) would go unseen as long: the frames ask, one
  // question at a time.
  void AskForTiming();
  // With the lock held: the stream's latency as its last report has it, as
  // libpulse reckons it (negative for a monitor that hands sound over
  // before its output plays it); none before a report.
  std::optional<std::int64_t> ReportedLatencyUs() const;

 private:
  static void StateChanged(pa_stream*, void* loop);

  const PulseConnection& connection_;
  PulseStreamWords words_;
  pa_stream* stream_ = nullptr;
  pa_operation* asking_ = nullptr;  // the last timing question, while it runs
};

// Microseconds since the stream's last timing report reached us: the
// server's time of it (or the middle of the question's round trip) plus the
// way back. A latency of the report is carried on by the wall clock by that
// much: a playback's shrinks, a capture's grows.
std::int64_t ReportAgeUs(const pa_timing_info& timing);

}  // namespace vortiga
