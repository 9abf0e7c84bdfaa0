// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: one connection to the sound server (PulseAudio, or PipeWire's
// server for the same protocol), run on libpulse's own thread. Everything
// that touches libpulse holds the loop's lock; every callback of ours wakes
// a waiting caller, which then looks at the state it waited for and at the
// connection itself, so a server that goes away mid-wait ends the wait with
// an error instead of a hang.
#pragma once

#include <pulse/pulseaudio.h>

#include <string>

namespace vortiga {

class PulseConnection {
 public:
  // Connects to the server PULSE_SERVER or the desktop names, never starting
  // one. Throws RunError naming the failure when there is none to reach.
  explicit PulseConnection(const std::string& clientName);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_threaded_mainloop* Loop() const { return loop_; }
  pa_context* Context() const { return context_; }

  // With the lock held: throws RunError when the server went away.
  void ThrowIfGone() const;
  // With the lock held: sleeps until a callback wakes us, then checks the server.
  void Wait() const;
  // With the lock held: waits for `operation` to finish and lets go of it.
  void Await(pa_operation* operation) const;
  // libpulse's words for the last failure.
  std::string LastError() const;

 private:
  void Close();

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

// The loop's lock for one scope.
class PulseLock {
 public:
  explicit PulseLock(const PulseConnection& connection) : loop_(connection.Loop()) {
    pa_threaded_mainloop_lock(loop_);
  }
  ~PulseLock() { pa_threaded_mainloop_unlock(loop_); }
  PulseLock(const PulseLock&) = delete;
  PulseLock& operator=(const PulseLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

// The callback every libpulse call of ours is given: it wakes the waiter.
void WakeWaiter(pa_threaded_mainloop* loop);

}  // namespace vortiga
