// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: one playback stream of two float channels at a file's rate; the
// server converts to its output's rate. A seek starts a new stream, so each
// stream's samples are counted from the one it began with, and the sample
// heard now is the ones written minus what the server says is still on its
// way (the stream's latency: our buffer at the server, the output's own
// latency and the transport, interpolated between the server's reports).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/live/pulse_connection.h"

namespace vortiga {

class PulsePlayback {
 public:
  // Throws RunError when the server refuses the stream or goes away.
  PulsePlayback(const PulseConnection& connection, std::int64_t rate, std::optional<int> volumePercent,
                bool corked, const std::string& title);
  ~PulsePlayback();
  PulsePlayback(const PulsePlayback&) = delete;
  PulsePlayback& operator=(const PulsePlayback&) = delete;

  // Stereo frames the server takes now without growing its buffer past the
  // latency asked for.
  std::size_t WritableFrames();
  void Write(std::span<const float> interleaved);  // whole stereo frames
  std::int64_t Written() const { return written_; }

  // The stream's sample heard now, from the server's latency; 0 until the
  // server has reported it, and still while the stream is not playing.
  std::int64_t Heard();
  // Whether sound is coming out: started, not paused, not run dry.
  bool Moving();
  // Microseconds from a sample written now to the ear, as last reported.
  std::optional<std::int64_t> LatencyUs();

  void Cork(bool paused);
  void SetVolume(int percent);
  // Plays out what was written; Drained() turns true once it has been heard.
  void Drain();
  bool Drained() const { return drained_; }

  // Throws RunError when the server or the stream went away.
  void ThrowIfFailed();

 private:
  void CheckState() const;  // with the lock held
  static void StateChanged(pa_stream*, void* self);
  static void DrainDone(pa_stream*, int success, void* self);

  const PulseConnection& connection_;
  pa_stream* stream_ = nullptr;
  std::int64_t rate_;
  std::int64_t written_ = 0;
  std::int64_t heard_ = 0;
  bool corked_;
  bool draining_ = false, drained_ = false;
};

}  // namespace vortiga
