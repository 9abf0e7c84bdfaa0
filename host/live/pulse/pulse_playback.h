// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: one playback stream of two float channels at a file's rate; the
// server converts to its output's rate. The stream lives as long as the
// player: a seek or the next file restarts it in place (the new sound is
// written over what waits at the server, a file of another rate changes the
// stream's rate), since a new stream may start seconds late (PulseAudio's null output
// renders two seconds ahead while nothing plays to it). Samples are counted
// from the last start, and the sample heard now is the ones written minus
// what the server says is still on its way (the stream's latency: our
// buffer at the server, the output's own latency and the transport, as of
// the server's last report, less the time since it). libpulse's own
// interpolation is not used: after a jump in the reports (PipeWire's, when
// another stream changes its graph's period) it eases toward them over
// seconds, which put the picture some 70 ms behind the sound.
// What the output already held at a start still plays out before the new
// sound: until then the count heard is below 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/live/pulse/pulse_stream.h"

namespace vortiga {

class PulsePlayback {
 public:
  // Throws RunError when the server refuses the stream or goes away.
  PulsePlayback(const PulseConnection& connection, std::int64_t rate, std::optional<int> volumePercent,
                bool corked, const std::string& title);
  ~PulsePlayback();
  PulsePlayback(const PulsePlayback&) = delete;
  PulsePlayback& operator=(const PulsePlayback&) = delete;

  // Starts again at once on the same stream, at `rate`: the sound written and
  // not yet taken by the output is dropped (what the output holds plays
  // out), and Written() and Heard() count from 0 again.
  // Paused stays paused; nothing waits for the server. Throws RunError when
  // the server or the stream went away.
  void Restart(std::int64_t rate, const std::string& title);
  void SetTitle(const std::string& title);
  std::int64_t Rate() const { return rate_; }

  // Stereo frames the server takes now without growing its buffer past the
  // latency asked for.
  std::size_t WritableFrames();
  void Write(std::span<const float> interleaved);  // whole stereo frames
  std::int64_t Written() const { return written_; }

  // The sample heard now since the last start, from the server's latency;
  // below 0 while what the output held at the start plays out. After a
  // start of a playing stream, until the server tells that the new sound
  // plays, the wall clock moves it on from where the output's latency puts
  // the new sound; otherwise it stands still while the stream is not playing.
  std::int64_t Heard();
  // Whether sound is coming out: started, not paused, not run dry.
  bool Moving();
  // Whether Heard() is the wall clock's guess: a playing stream restarted,
  // and the server has not yet told where its new sound plays.
  bool Guessing();
  // Microseconds of what was written still waiting at the server for the
  // output to take it (the latency less the output's own); none before a report.
  std::optional<std::int64_t> QueuedUs();

  void Cork(bool paused);
  void SetVolume(int percent);
  // The stream silent, or heard again; its volume stays as it was.
  void SetMute(bool muted);
  // Plays out what was written; Drained() turns true once it has been heard.
  void Drain();
  // Under the lock: the server's thread sets it, in DrainDone.
  bool Drained() const {
    PulseLock lock(stream_.Connection());
    return drained_;
  }

  // Throws RunError when the server or the stream went away.
  void ThrowIfFailed() { stream_.ThrowIfFailed(); }

 private:
  void ForgetDrain();   // with the lock held
  // With the lock held: no change of rate on its way. Until libpulse has the
  // new rate it reads the server's reports, in bytes, at the old one.
  bool RateSettled() const;

  static void DrainDone(pa_stream*, int success, void* self);
  static void Located(pa_stream*, int success, void* self);

  PulseStream stream_;
  std::int64_t rate_;
  std::int64_t base_ = 0;  // the stream's own index, in frames, of the last start
  bool based_ = true;      // base_ known: the server has told where the last start went
  pa_operation* locating_ = nullptr;
  pa_operation* rating_ = nullptr;  // the last change of rate
  // A restart of a playing stream, until the server tells the new sound
  // plays: when, and how long the output's latency then was.
  std::optional<std::int64_t> movingSinceNs_;
  std::int64_t startDelayUs_ = 0;
  // The next write is the first after a restart: it goes at the server's read
  // index, in place of what still waits there.
  bool replacing_ = false;
  std::int64_t written_ = 0;
  std::int64_t heard_ = 0;
  bool corked_;
  pa_operation* drain_ = nullptr;
  bool drained_ = false;
};

}  // namespace vortiga
