// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/pulse/pulse_stream.h"

#include <algorithm>

#include "host/host_error.h"

namespace vortiga {

// Carries one libpulse stream from creation to teardown and reads its timing. The constructor
// holds the lock throughout: it makes the stream, lets `connect` start it, then sleeps until
// StateChanged wakes it and the stream is ready. A refused connect or a failed wait lets the
// stream go there and then, since the destructor does not run for a constructor that throws.
// Afterwards CheckState turns a lost server or stream into a RunError.
PulseStream::PulseStream(const PulseConnection& connection, const std::string& name, std::int64_t rate,
                         PulseStreamWords words,
                         const std::function<int(pa_stream*, const pa_sample_spec&)>& connect)
    : connection_(connection), words_(std::move(words)) {
  PulseLock lock(connection_);
  connection_.ThrowIfGone();
  const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, std::uint32_t(rate), kPulseChannels};
  stream_ = pa_stream_new(connection_.Context(), name.c_str(), &format, nullptr);
  if (!stream_) throw RunError(words_.made + ": " + connection_.LastError());
  pa_stream_set_state_callback(stream_, StateChanged, connection_.Loop());
  if (connect(stream_, format) < 0) {
    // Copied before the teardown, so that no later libpulse call can replace the error being
    // reported.
    const std::string why = connection_.LastError();
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    throw RunError(words_.connected + ": " + why);
  }
  try {
    // The state is tested before each wait, because a wakeup says only that something changed.
    // CheckState throws on a failed or ended stream, which would never become ready.
    while (pa_stream_get_state(stream_) != PA_STREAM_READY) {
      CheckState();
      connection_.Wait();
    }
  } catch (...) {
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    throw;
  }
}

PulseStream::~PulseStream() {
  PulseLock lock(connection_);
  if (asking_) {
    pa_operation_cancel(asking_);
    pa_operation_unref(asking_);
  }
  // The callbacks come off before the disconnect, so that its change of state and any late data no
  // longer reach the owner being destroyed.
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_read_callback(stream_, nullptr, nullptr);
  pa_stream_set_write_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
}

void PulseStream::StateChanged(pa_stream*, void* loop) { WakeWaiter(static_cast<pa_threaded_mainloop*>(loop)); }

void PulseStream::CheckState() const {
  connection_.ThrowIfGone();
  const pa_stream_state_t state = pa_stream_get_state(stream_);
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
    throw RunError(words_.endedSaysWhy ? words_.ended + ": " + connection_.LastError() : words_.ended);
  }
}

void PulseStream::ThrowIfFailed() const {
  PulseLock lock(connection_);
  CheckState();
}

void PulseStream::AskForTiming() {
  // A finished question is kept until the next one, which releases it here. If libpulse refuses to
  // ask, asking_ is null and the next call simply tries again.
  if (asking_ && pa_operation_get_state(asking_) == PA_OPERATION_RUNNING) return;
  if (asking_) pa_operation_unref(asking_);
  asking_ = pa_stream_update_timing_info(stream_, nullptr, nullptr);
}

std::optional<std::int64_t> PulseStream::ReportedLatencyUs() const {
  pa_usec_t latency = 0;
  int negative = 0;
  if (pa_stream_get_latency(stream_, &latency, &negative) < 0) return std::nullopt;
  return negative ? -std::int64_t(latency) : std::int64_t(latency);
}

std::int64_t ReportAgeUs(const pa_timing_info& timing) {
  timeval now;
  pa_gettimeofday(&now);
  // pa_timeval_diff gives only the size of the difference, so the sign comes from the comparison.
  // A report stamped 30000 us ago with 5000 us of transport is 25000 us old; one stamped in the
  // future counts as 0.
  const std::int64_t since = pa_timeval_cmp(&now, &timing.timestamp) >= 0
                                 ? std::int64_t(pa_timeval_diff(&now, &timing.timestamp))
                                 : -std::int64_t(pa_timeval_diff(&now, &timing.timestamp));
  return std::max<std::int64_t>(0, since - std::int64_t(timing.transport_usec));
}

}  // namespace vortiga
