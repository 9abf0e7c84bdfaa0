// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/pulse/pulse_connection.h"

#include "host/host_error.h"

namespace vortiga {

namespace {

void ContextChanged(pa_context*, void* loop) { WakeWaiter(static_cast<pa_threaded_mainloop*>(loop)); }

bool Gone(pa_context_state_t state) { return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED; }

}  // namespace

void WakeWaiter(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }

PulseConnection::PulseConnection(const std::string& clientName) {
  loop_ = pa_threaded_mainloop_new();
  if (!loop_) throw RunError("cannot start libpulse's thread");
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName.c_str());
  if (!context_) {
    pa_threaded_mainloop_free(loop_);
    throw RunError("cannot start libpulse");
  }
  // Set before connecting, so the wait below misses no change of state.
  pa_context_set_state_callback(context_, ContextChanged, loop_);
  // A constructor that throws gets no destructor call, so what was made is released by hand.
  if (pa_threaded_mainloop_start(loop_) < 0) {
    pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
    throw RunError("cannot start libpulse's thread");
  }
  // Carried out of the lock's scope: Close() stops the thread, which would deadlock with the lock
  // held.
  std::string failure;
  {
    PulseLock lock(*this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      failure = LastError();
    } else {
      for (;;) {
        // Looked at before sleeping, since the change may already have come; the wait gives up the
        // lock meanwhile.
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) break;
        if (Gone(state)) {
          failure = LastError();
          break;
        }
        pa_threaded_mainloop_wait(loop_);
      }
    }
  }
  if (!failure.empty()) {
    Close();
    throw RunError("cannot reach the sound server: " + failure);
  }
}

PulseConnection::~PulseConnection() { Close(); }

void PulseConnection::Close() {
  if (!loop_) return;
  // Stopped first: with its thread gone, the rest needs no lock. Disconnecting may still call
  // ContextChanged, which uses the loop, so the loop is freed last.
  pa_threaded_mainloop_stop(loop_);
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  pa_threaded_mainloop_free(loop_);
  loop_ = nullptr;
}

void PulseConnection::ThrowIfGone() const {
  if (Gone(pa_context_get_state(context_))) throw RunError("the sound server went away: " + LastError());
}

void PulseConnection::Wait() const {
  pa_threaded_mainloop_wait(loop_);
  ThrowIfGone();
}

// Takes over the caller's reference, on failure too. The operation's callback must wake the loop,
// or this sleeps on after it is done.
void PulseConnection::Await(pa_operation* operation) const {
  if (!operation) throw RunError("the sound server refused: " + LastError());
  try {
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) Wait();
  } catch (...) {
    // Cancelled, so its callback cannot run later on data the caller has given up.
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    throw;
  }
  pa_operation_unref(operation);
}

std::string PulseConnection::LastError() const { return pa_strerror(pa_context_errno(context_)); }

}  // namespace vortiga
