// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/pulse_playback.h"

#include "host/host_error.h"
#include "host/live/live_clock.h"

namespace vortiga {

namespace {

// Plays the stereo floats handed to it and reckons from the server's latency which of them is
// heard. WritableFrames tells how much fits, Write sends it and adds it to written_, and Heard
// takes the latency off that count, keeping its last answer in heard_ for when there is no usable
// report. Calls into libpulse are made under the connection's lock, since its own thread runs the
// callbacks. Drain comes last: once DrainDone has set drained_, Moving stays false.
constexpr int kChannels = 2;
constexpr std::size_t kFrameBytes = kChannels * sizeof(float);
// What we ask the server to hold for us: enough that a slow frame never runs
// it dry, little enough that a new file starts soon. The frames allow for it,
// whatever the server makes of it.
constexpr pa_usec_t kTargetLatencyUs = 150'000;

// Scales linearly from PA_VOLUME_NORM, which is 65536, so 50 percent gives 32768 on both channels.
// Multiplying before dividing keeps the fraction, and more than 100 amplifies.
pa_cvolume Volume(int percent) {
  pa_cvolume volume;
  pa_cvolume_set(&volume, kChannels, pa_volume_t(std::int64_t(PA_VOLUME_NORM) * percent / 100));
  return volume;
}

}  // namespace

PulsePlayback::PulsePlayback(const PulseConnection& connection, std::int64_t rate,
                             std::optional<int> volumePercent, bool corked, const std::string& title)
    : connection_(connection), rate_(rate), corked_(corked) {
  PulseLock lock(connection_);
  connection_.ThrowIfGone();
  const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, std::uint32_t(rate), kChannels};
  stream_ = pa_stream_new(connection_.Context(), title.c_str(), &format, nullptr);
  if (!stream_)
    throw RunError("the sound server refused a stream at " + std::to_string(rate) +
                   " Hz: " + connection_.LastError());
  pa_stream_set_state_callback(stream_, StateChanged, this);
  pa_buffer_attr buffer{};
  buffer.maxlength = std::uint32_t(-1);
  // At 48000 Hz, 150 ms is 7200 frames, so 57600 bytes. The fields set to -1 are left to the
  // server.
  buffer.tlength = std::uint32_t(pa_usec_to_bytes(kTargetLatencyUs, &format));
  buffer.prebuf = std::uint32_t(-1);
  buffer.minreq = std::uint32_t(-1);
  buffer.fragsize = std::uint32_t(-1);
  // ADJUST_LATENCY makes the target cover the output's latency as well as our buffer. START_CORKED
  // matches corked_, so a stream made paused stays silent until Cork(false).
  const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_NOT_MONOTONIC |
                                       PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
                                       (corked ? PA_STREAM_START_CORKED : 0));
  // Without a percentage the connect gets a null volume and the server picks one; the 100 here is
  // then never used.
  const pa_cvolume volume = Volume(volumePercent.value_or(100));
  if (pa_stream_connect_playback(stream_, nullptr, &buffer, flags, volumePercent ? &volume : nullptr,
                                 nullptr) < 0) {
    const std::string why = connection_.LastError();
    pa_stream_unref(stream_);
    stream_ = nullptr;
    throw RunError("the sound server refused to play: " + why);
  }
  AwaitStreamReady(connection_, stream_, [this] { CheckState(); });
}

PulsePlayback::~PulsePlayback() {
  if (!stream_) return;
  PulseLock lock(connection_);
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
}

void PulsePlayback::StateChanged(pa_stream*, void* self) {
  WakeWaiter(static_cast<PulsePlayback*>(self)->connection_.Loop());
}

// Runs on libpulse's thread, which already holds the lock, so it takes none itself.
void PulsePlayback::DrainDone(pa_stream*, int, void* self) {
  auto* playback = static_cast<PulsePlayback*>(self);
  playback->drained_ = true;
  WakeWaiter(playback->connection_.Loop());
}

std::size_t PulsePlayback::WritableFrames() {
  PulseLock lock(connection_);
  const std::size_t bytes = pa_stream_writable_size(stream_);
  // libpulse returns -1 on an error, which here reads as no room; ThrowIfFailed is what reports a
  // lost stream. Otherwise the size is rounded down to whole frames.
  return bytes == std::size_t(-1) ? 0 : bytes / kFrameBytes;
}

void PulsePlayback::Write(std::span<const float> interleaved) {
  const std::size_t frames = interleaved.size() / kChannels;
  if (frames == 0) return;
  PulseLock lock(connection_);
  // With no free callback given, libpulse copies the samples, so the caller may reuse them on
  // return. Offset 0 with PA_SEEK_RELATIVE appends right after the last write.
  if (pa_stream_write(stream_, interleaved.data(), frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
    connection_.ThrowIfGone();
    throw RunError("the sound server refused the sound: " + connection_.LastError());
  }
  // Counted only once the write was accepted, because Heard measures back from this number.
  written_ += std::int64_t(frames);
}

std::optional<std::int64_t> PulsePlayback::LatencyUs() {
  PulseLock lock(connection_);
  pa_usec_t latency = 0;
  int negative = 0;
  if (pa_stream_get_latency(stream_, &latency, &negative) < 0) return std::nullopt;  // no report yet
  return negative ? -std::int64_t(latency) : std::int64_t(latency);
}

std::int64_t PulsePlayback::Heard() {
  PulseLock lock(connection_);
  // Not started yet, or run dry: the sound stands where it stopped, whatever
  // the interpolation between the server's reports makes of it.
  const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
  if (!timing || !timing->playing) return heard_;
  pa_usec_t latency = 0;
  int negative = 0;
  if (pa_stream_get_latency(stream_, &latency, &negative) < 0) return heard_;
  const std::int64_t heard =
      HeardInPlayback(written_, negative ? -std::int64_t(latency) : std::int64_t(latency), rate_);
  // Ahead of what was written is nothing to hear; behind the start, nothing yet.
  heard_ = heard < 0 ? 0 : heard > written_ ? written_ : heard;
  return heard_;
}

bool PulsePlayback::Moving() {
  PulseLock lock(connection_);
  const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
  // `playing` is as old as the last report, while corked_ changes as soon as Cork is called, so a
  // pause shows here at once.
  return !corked_ && !drained_ && timing && timing->playing;
}

void PulsePlayback::Cork(bool paused) {
  PulseLock lock(connection_);
  corked_ = paused;
  pa_operation* operation = pa_stream_cork(stream_, paused ? 1 : 0, nullptr, nullptr);
  // Letting go of the operation does not cancel it: the request still goes out, and nobody waits
  // for the answer.
  if (operation) pa_operation_unref(operation);
}

void PulsePlayback::SetVolume(int percent) {
  PulseLock lock(connection_);
  const pa_cvolume volume = Volume(percent);
  // The volume belongs to the server's sink input rather than to the stream object, so it is set
  // through the context by the stream's index.
  pa_operation* operation = pa_context_set_sink_input_volume(
      connection_.Context(), pa_stream_get_index(stream_), &volume, nullptr, nullptr);
  if (operation) pa_operation_unref(operation);
}

void PulsePlayback::Drain() {
  PulseLock lock(connection_);
  // draining_ is never cleared, so one object drains once and further calls do nothing.
  if (draining_) return;
  draining_ = true;
  pa_operation* operation = pa_stream_drain(stream_, DrainDone, this);
  if (operation) pa_operation_unref(operation);
}

void PulsePlayback::ThrowIfFailed() {
  PulseLock lock(connection_);
  CheckState();
}

void PulsePlayback::CheckState() const {
  // A lost connection is reported as such before the stream's state is looked at. The caller must
  // hold the lock.
  connection_.ThrowIfGone();
  const pa_stream_state_t state = pa_stream_get_state(stream_);
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
    throw RunError("the sound server stopped the playback: " + connection_.LastError());
  }
}

}  // namespace vortiga
