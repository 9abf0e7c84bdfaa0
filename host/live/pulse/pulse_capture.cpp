// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/pulse/pulse_capture.h"

#include "core/snapshot_maker.h"
#include "host/host_error.h"
#include "host/live/live_clock.h"

namespace vortiga {

namespace {

constexpr std::int64_t kFallbackRate = 48000;
// Small pieces, so sound reaches the frames soon after it is heard: the
// newest sound a frame can show waits for its piece to fill, half a piece on
// average.
constexpr pa_usec_t kFragmentUs = 5'000;

std::int64_t CaptureRate(const CaptureSource& source) {
  return source.rate >= kLowestRate && source.rate <= kHighestRate ? source.rate : kFallbackRate;
}

}  // namespace

PulseCapture::PulseCapture(const PulseConnection& connection, const CaptureSource& source)
    : rate_(CaptureRate(source)),
      stream_(connection, "Vortiga listen", rate_,
              {"the sound server refused to capture", "cannot capture from '" + source.name + "'",
               "the capture source '" + source.name + "' went away", false},
              [&](pa_stream* stream, const pa_sample_spec& format) {
                pa_stream_set_read_callback(stream, Readable, this);
                pa_buffer_attr buffer{};
                buffer.maxlength = std::uint32_t(-1);
                buffer.fragsize = std::uint32_t(pa_usec_to_bytes(kFragmentUs, &format));
                buffer.tlength = buffer.prebuf = buffer.minreq = std::uint32_t(-1);
                const auto flags = pa_stream_flags_t(PA_STREAM_NOT_MONOTONIC | PA_STREAM_AUTO_TIMING_UPDATE |
                                                     PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
                return pa_stream_connect_record(stream, source.name.c_str(), &buffer, flags);
              }) {}

void PulseCapture::Readable(pa_stream* stream, std::size_t, void* self) {
  auto* capture = static_cast<PulseCapture*>(self);
  const void* data = nullptr;
  std::size_t bytes = 0;
  while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
    const std::size_t values = bytes / kPulseFrameBytes * kPulseChannels;
    if (data) {
      const auto* samples = static_cast<const float*>(data);
      capture->arrived_.insert(capture->arrived_.end(), samples, samples + values);
    } else {
      capture->arrived_.resize(capture->arrived_.size() + values, 0.0f);  // a hole: the source skipped
    }
    pa_stream_drop(stream);
  }
}

std::size_t PulseCapture::Take(std::vector<float>& out) {
  PulseLock lock(stream_.Connection());
  const std::size_t frames = arrived_.size() / kPulseChannels;
  out.insert(out.end(), arrived_.begin(), arrived_.end());
  arrived_.clear();
  taken_ += std::int64_t(frames);
  return frames;
}

std::optional<std::int64_t> PulseCapture::Heard() {
  PulseLock lock(stream_.Connection());
  stream_.AskForTiming();
  const pa_timing_info* timing = pa_stream_get_timing_info(stream_.Get());
  const std::optional<std::int64_t> latency = stream_.ReportedLatencyUs();
  if (!timing || !latency) return std::nullopt;
  // libpulse reckons the latency of the next frame to read as of when the
  // report reached us: since then the source went on by the wall clock.
  const std::int64_t received = taken_ + std::int64_t(arrived_.size() / kPulseChannels);
  return HeardInCapture(received, *latency + ReportAgeUs(*timing), rate_);
}

}  // namespace vortiga
