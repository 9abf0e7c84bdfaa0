// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/pulse/pulse_playback.h"

#include <algorithm>

#include "host/host_error.h"
#include "host/live/live_clock.h"

namespace vortiga {

namespace {

// What we ask the server to hold for us: enough that a slow frame never runs
// it dry, little enough that a new file starts soon. The frames allow for it,
// whatever the server makes of it.
constexpr pa_usec_t kTargetLatencyUs = 150'000;

pa_cvolume Volume(int percent) {
  pa_cvolume volume;
  pa_cvolume_set(&volume, kPulseChannels, pa_volume_t(std::int64_t(PA_VOLUME_NORM) * percent / 100));
  return volume;
}

void Forget(pa_operation* operation) {
  if (operation) pa_operation_unref(operation);
}

// The latency of the stream's last report, less the time since it reached us:
// the latency now, as the wall clock carries the report on; none before one.
std::optional<std::int64_t> LatencyNowUs(const PulseStream& stream, const pa_timing_info& timing) {
  const std::optional<std::int64_t> latency = stream.ReportedLatencyUs();
  if (!latency) return std::nullopt;
  return *latency - ReportAgeUs(timing);
}

// The server holds our buffer in bytes: at another rate it is asked for again,
// or a file at a higher rate would have less than it needs and run dry.
pa_buffer_attr BufferFor(const pa_sample_spec& format) {
  pa_buffer_attr buffer{};
  buffer.maxlength = std::uint32_t(-1);
  buffer.tlength = std::uint32_t(pa_usec_to_bytes(kTargetLatencyUs, &format));
  buffer.prebuf = std::uint32_t(-1);
  buffer.minreq = std::uint32_t(-1);
  buffer.fragsize = std::uint32_t(-1);
  return buffer;
}

PulseStreamWords PlaybackWords(std::int64_t rate) {
  return {"the sound server refused a stream at " + std::to_string(rate) + " Hz",
          "the sound server refused to play", "the sound server stopped the playback", true};
}

}  // namespace

PulsePlayback::PulsePlayback(const PulseConnection& connection, std::int64_t rate,
                             std::optional<int> volumePercent, bool corked, const std::string& title)
    : stream_(connection, title, rate, PlaybackWords(rate),
              [&](pa_stream* stream, const pa_sample_spec& format) {
                const pa_buffer_attr buffer = BufferFor(format);
                // VARIABLE_RATE: the next file's rate is the same stream's.
                const auto flags = pa_stream_flags_t(PA_STREAM_NOT_MONOTONIC | PA_STREAM_AUTO_TIMING_UPDATE |
                                                     PA_STREAM_ADJUST_LATENCY | PA_STREAM_VARIABLE_RATE |
                                                     (corked ? PA_STREAM_START_CORKED : 0));
                const pa_cvolume volume = Volume(volumePercent.value_or(100));
                return pa_stream_connect_playback(stream, nullptr, &buffer, flags,
                                                  volumePercent ? &volume : nullptr, nullptr);
              }),
      rate_(rate),
      corked_(corked) {}

PulsePlayback::~PulsePlayback() {
  PulseLock lock(stream_.Connection());
  ForgetDrain();
  for (pa_operation* operation : {locating_, rating_}) {
    if (!operation) continue;
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
  }
}

void PulsePlayback::ForgetDrain() {
  if (!drain_) return;
  // A drain asked for before a restart must not end the new sound.
  if (pa_operation_get_state(drain_) == PA_OPERATION_RUNNING) pa_operation_cancel(drain_);
  pa_operation_unref(drain_);
  drain_ = nullptr;
}

void PulsePlayback::DrainDone(pa_stream*, int, void* self) {
  auto* playback = static_cast<PulsePlayback*>(self);
  playback->drained_ = true;
  WakeWaiter(playback->stream_.Connection().Loop());
}

void PulsePlayback::Restart(std::int64_t rate, const std::string& title) {
  pa_stream* stream = stream_.Get();
  PulseLock lock(stream_.Connection());
  stream_.CheckState();
  const pa_timing_info* before = pa_stream_get_timing_info(stream);
  // A stream that was playing goes on playing: first what its output holds
  // (the server has taken that from the stream already), then the new sound.
  // Until the server tells that the new sound plays, the wall clock says how
  // far it got.
  const bool playing = !corked_ && !drained_ && (movingSinceNs_ || (before && before->playing));
  movingSinceNs_ = playing ? std::optional(NowNs()) : std::nullopt;
  startDelayUs_ = playing && before ? std::int64_t(before->sink_usec + before->transport_usec) : 0;
  ForgetDrain();
  // What waits at the server is dropped by writing the new sound over it,
  // from the server's read index on (Write), not by a flush: a flushed stream
  // stands until its buffer fills again, and an output that takes its next
  // period meanwhile plays that period silent (some 45-55 ms, a gap the
  // listener hears after one seek in three or four under either server).
  // What lies beyond the new sound's end is never played: a stream stops
  // where its writing stops. Drained, the last of the old sound may still be
  // on its way out of the output, and the new sound follows it.
  replacing_ = !drained_;
  drained_ = false;
  // Asked for and not waited on: some servers answer a stream's requests
  // only once a period of their output (PipeWire's), and the frames go on
  // meanwhile. The server takes them in order.
  if (rate != rate_) {
    Forget(rating_);
    rating_ = pa_stream_update_sample_rate(stream, std::uint32_t(rate), nullptr, nullptr);
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, std::uint32_t(rate), kPulseChannels};
    const pa_buffer_attr buffer = BufferFor(format);
    Forget(pa_stream_set_buffer_attr(stream, &buffer, nullptr, nullptr));
    rate_ = rate;
  }
  Forget(pa_stream_set_name(stream, title.c_str(), nullptr, nullptr));
  written_ = 0;
  heard_ = 0;
  // The new sound goes to the stream's read index, and the server's first
  // report after it is written says where that is (Write asks).
  based_ = false;
  if (locating_) {
    pa_operation_cancel(locating_);
    pa_operation_unref(locating_);
    locating_ = nullptr;
  }
}

void PulsePlayback::SetTitle(const std::string& title) {
  PulseLock lock(stream_.Connection());
  Forget(pa_stream_set_name(stream_.Get(), title.c_str(), nullptr, nullptr));
}

void PulsePlayback::Located(pa_stream* stream, int success, void* self) {
  auto* playback = static_cast<PulsePlayback*>(self);
  const pa_timing_info* timing = pa_stream_get_timing_info(stream);
  if (!success || !timing) return;
  // libpulse counts into the report's write index what we wrote after asking.
  playback->base_ = timing->write_index / std::int64_t(kPulseFrameBytes) - playback->written_;
  playback->based_ = true;
}

std::size_t PulsePlayback::WritableFrames() {
  PulseLock lock(stream_.Connection());
  const std::size_t bytes = pa_stream_writable_size(stream_.Get());
  return bytes == std::size_t(-1) ? 0 : bytes / kPulseFrameBytes;
}

void PulsePlayback::Write(std::span<const float> interleaved) {
  const std::size_t frames = interleaved.size() / kPulseChannels;
  if (frames == 0) return;
  const PulseConnection& connection = stream_.Connection();
  PulseLock lock(connection);
  if (pa_stream_write(stream_.Get(), interleaved.data(), frames * kPulseFrameBytes, nullptr, 0,
                      replacing_ ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE) < 0) {
    connection.ThrowIfGone();
    throw RunError("the sound server refused the sound: " + connection.LastError());
  }
  written_ += std::int64_t(frames);
  replacing_ = false;
  if (!based_ && !locating_) locating_ = pa_stream_update_timing_info(stream_.Get(), Located, this);
}

std::optional<std::int64_t> PulsePlayback::QueuedUs() {
  PulseLock lock(stream_.Connection());
  const pa_timing_info* timing = pa_stream_get_timing_info(stream_.Get());
  if (!timing) return std::nullopt;
  const std::optional<std::int64_t> latency = LatencyNowUs(stream_, *timing);
  if (!latency) return std::nullopt;
  return *latency - std::int64_t(timing->sink_usec + timing->transport_usec);
}

std::int64_t PulsePlayback::Heard() {
  PulseLock lock(stream_.Connection());
  const pa_timing_info* timing = pa_stream_get_timing_info(stream_.Get());
  const bool playing = based_ && RateSettled() && timing && timing->playing;
  // Asked each frame: a stream that starts again after running dry or after
  // a restart would otherwise look still until libpulse next asks.
  if (based_) stream_.AskForTiming();
  // After a restart PulseAudio's server says where the new sound went only
  // once it is asked, and PipeWire's says the stream plays once a period of
  // its output has played the new sound: the sound of a stream that was
  // playing goes on meanwhile.
  if (movingSinceNs_ && !playing) {
    heard_ = std::min(written_, SamplesIn((NowNs() - *movingSinceNs_) / 1000 - startDelayUs_, rate_));
    return heard_;
  }
  // Not started yet, or run dry: the sound stands where it stopped, whatever
  // carrying the last report on by the wall clock makes of it.
  if (!playing) return heard_;
  const std::optional<std::int64_t> latency = LatencyNowUs(stream_, *timing);
  if (!latency) return heard_;
  const std::int64_t heard = HeardInPlayback(base_ + written_, *latency, rate_) - base_;
  movingSinceNs_.reset();
  // Ahead of what was written is nothing to hear.
  heard_ = std::min(heard, written_);
  return heard_;
}

bool PulsePlayback::RateSettled() const {
  return !rating_ || pa_operation_get_state(rating_) != PA_OPERATION_RUNNING;
}

bool PulsePlayback::Moving() {
  PulseLock lock(stream_.Connection());
  if (movingSinceNs_) return !corked_;
  if (!based_ || !RateSettled()) return false;
  const pa_timing_info* timing = pa_stream_get_timing_info(stream_.Get());
  return !corked_ && !drained_ && timing && timing->playing;
}

bool PulsePlayback::Guessing() {
  PulseLock lock(stream_.Connection());
  return movingSinceNs_.has_value();
}

void PulsePlayback::Cork(bool paused) {
  PulseLock lock(stream_.Connection());
  corked_ = paused;
  if (paused) movingSinceNs_.reset();  // the sound stands where the wall clock put it
  pa_operation* operation = pa_stream_cork(stream_.Get(), paused ? 1 : 0, nullptr, nullptr);
  if (operation) pa_operation_unref(operation);
}

void PulsePlayback::SetVolume(int percent) {
  const PulseConnection& connection = stream_.Connection();
  PulseLock lock(connection);
  const pa_cvolume volume = Volume(percent);
  pa_operation* operation = pa_context_set_sink_input_volume(
      connection.Context(), pa_stream_get_index(stream_.Get()), &volume, nullptr, nullptr);
  if (operation) pa_operation_unref(operation);
}

void PulsePlayback::SetMute(bool muted) {
  const PulseConnection& connection = stream_.Connection();
  PulseLock lock(connection);
  pa_operation* operation = pa_context_set_sink_input_mute(connection.Context(), pa_stream_get_index(stream_.Get()),
                                                           muted ? 1 : 0, nullptr, nullptr);
  if (operation) pa_operation_unref(operation);
}

void PulsePlayback::Drain() {
  PulseLock lock(stream_.Connection());
  if (drain_ || drained_) return;
  drain_ = pa_stream_drain(stream_.Get(), DrainDone, this);
}

}  // namespace vortiga
