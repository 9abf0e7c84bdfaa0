// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/pulse_capture.h"

#include "core/snapshot_maker.h"
#include "host/host_error.h"
#include "host/live/live_clock.h"

namespace vortiga {

namespace {

// Records one source as stereo floats and tells which of its samples is heard now. On libpulse's
// thread Readable appends each fragment to arrived_; the caller empties that with Take, which
// moves the count into taken_. The lock guards both, so their sum is the number of frames
// received, from which Heard works. The constructor returns only once the stream is ready.
constexpr int kChannels = 2;
constexpr std::size_t kFrameBytes = kChannels * sizeof(float);
constexpr std::int64_t kFallbackRate = 48000;
// Small pieces, so sound reaches the frames soon after it is heard.
constexpr pa_usec_t kFragmentUs = 10'000;

}  // namespace

PulseCapture::PulseCapture(const PulseConnection& connection, const CaptureSource& source)
    : connection_(connection), sourceName_(source.name) {
  // The source's own rate is kept when it lies within the limits, both ends included. The sample
  // counts are at rate_, since the server converts when the source runs at another rate.
  rate_ = source.rate >= kLowestRate && source.rate <= kHighestRate ? source.rate : kFallbackRate;
  PulseLock lock(connection_);
  connection_.ThrowIfGone();
  const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, std::uint32_t(rate_), kChannels};
  stream_ = pa_stream_new(connection_.Context(), "Vortiga listen", &format, nullptr);
  if (!stream_) throw RunError("the sound server refused to capture: " + connection_.LastError());
  // Both callbacks are set before the connect, so that no change of state or first fragment is
  // missed.
  pa_stream_set_state_callback(stream_, StateChanged, this);
  pa_stream_set_read_callback(stream_, Readable, this);
  pa_buffer_attr buffer{};
  buffer.maxlength = std::uint32_t(-1);
  // At 48000 Hz, 10 ms is 480 frames of 8 bytes, so 3840 bytes. The fields set to -1 are left to
  // the server.
  buffer.fragsize = std::uint32_t(pa_usec_to_bytes(kFragmentUs, &format));
  buffer.tlength = buffer.prebuf = buffer.minreq = std::uint32_t(-1);
  // DONT_MOVE keeps the server from shifting the stream to another source, so losing this one ends
  // the stream and CheckState reports it. NOT_MONOTONIC lets the reckoned time step back when a
  // report corrects it.
  const auto flags =
      pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_NOT_MONOTONIC |
                        PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
  if (pa_stream_connect_record(stream_, source.name.c_str(), &buffer, flags) < 0) {
    const std::string why = connection_.LastError();
    pa_stream_unref(stream_);
    stream_ = nullptr;
    throw RunError("cannot capture from '" + source.name + "': " + why);
  }
  AwaitStreamReady(connection_, stream_, [this] { CheckState(); });
}

PulseCapture::~PulseCapture() {
  if (!stream_) return;
  PulseLock lock(connection_);
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_read_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
}

void PulseCapture::StateChanged(pa_stream*, void* self) {
  WakeWaiter(static_cast<PulseCapture*>(self)->connection_.Loop());
}

void PulseCapture::Readable(pa_stream* stream, std::size_t, void* self) {
  auto* capture = static_cast<PulseCapture*>(self);
  const void* data = nullptr;
  std::size_t bytes = 0;
  // Peek shows the front fragment without removing it, so each one needs its drop. A size of 0
  // means nothing was there, and then drop must not be called.
  while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
    const std::size_t values = bytes / kFrameBytes * kChannels;
    if (data) {
      const auto* samples = static_cast<const float*>(data);
      capture->arrived_.insert(capture->arrived_.end(), samples, samples + values);
    } else {
      // Zeros of the hole's length keep our count of samples in step with the source's time.
      capture->arrived_.resize(capture->arrived_.size() + values, 0.0f);  // a hole: the source skipped
    }
    pa_stream_drop(stream);
  }
}

std::size_t PulseCapture::Take(std::vector<float>& out) {
  PulseLock lock(connection_);
  const std::size_t frames = arrived_.size() / kChannels;
  // Appends after whatever `out` already holds. Emptying arrived_ and raising taken_ under one
  // lock leaves their sum unchanged for Heard.
  out.insert(out.end(), arrived_.begin(), arrived_.end());
  arrived_.clear();
  taken_ += std::int64_t(frames);
  return frames;
}

std::optional<std::int64_t> PulseCapture::Heard() {
  PulseLock lock(connection_);
  pa_usec_t latency = 0;
  int negative = 0;
  if (pa_stream_get_latency(stream_, &latency, &negative) < 0) return std::nullopt;
  // Frames still waiting count too, so the answer does not depend on when Take was last called:
  // 4800 taken and 960 floats waiting make 5280.
  const std::int64_t received = taken_ + std::int64_t(arrived_.size() / kChannels);
  return HeardInCapture(received, negative ? -std::int64_t(latency) : std::int64_t(latency), rate_);
}

void PulseCapture::ThrowIfFailed() {
  PulseLock lock(connection_);
  CheckState();
}

void PulseCapture::CheckState() const {
  // The connection is checked first, so a lost server is not reported as a lost source.
  connection_.ThrowIfGone();
  const pa_stream_state_t state = pa_stream_get_state(stream_);
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
    throw RunError("the capture source '" + sourceName_ + "' went away");
  }
}

}  // namespace vortiga
