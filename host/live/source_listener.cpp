// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/source_listener.h"

#include <algorithm>

namespace vortiga {

SourceListener::SourceListener(const PulseConnection& connection, CaptureSource source, double offsetMs)
    : connection_(connection), offsetMs_(offsetMs) {
  Listen(std::move(source));
}

void SourceListener::Listen(CaptureSource source) {
  capture_.reset();  // one capture at a time
  capture_ = std::make_unique<PulseCapture>(connection_, source);
  source_ = std::move(source);
  frames_ = MakeFrameStream(capture_->Rate(), FrameRate{});
  restartedAt_ = 0;
  smoother_ = {};
  clock_ = {};
}

void SourceListener::Pump() {
  capture_->ThrowIfFailed();
  TakeArrived();
}

void SourceListener::TakeArrived() {
  arrived_.clear();
  capture_->Take(arrived_);
  // Paused, the sound goes by unseen; the analysis starts afresh on resuming.
  if (!paused_) PushInterleaved(frames_, std::span<const float>(arrived_), 2);
}

bool SourceListener::NextSnapshot(std::int64_t leadUs, HostSnapshot& out, FrameStamp& stamp) {
  if (paused_) return false;
  // The loop pumped before it slept until this frame's latch: what came
  // meanwhile (most of a frame) is the newest sound there is to show.
  TakeArrived();
  const std::int64_t rate = capture_->Rate();
  const std::int64_t held = HeldEnd(frames_);
  const std::int64_t heard = SmoothHeard(smoother_, capture_->Heard().value_or(held), NowNs(), true, rate);
  std::int64_t first = ShownFirstSample(heard, leadUs, offsetMs_, true, rate);
  first = std::min(first, NewestFrameFirst(frames_));
  if (first < restartedAt_) return false;  // not enough sound yet for a frame
  if (clock_.last && first <= *clock_.last) return false;
  first = NotBefore(clock_, first);
  if (!MakeSnapshotAt(frames_, first, out)) return false;
  stamp = {0, first};
  return true;
}

void SourceListener::Act(const LiveCommand& command) {
  const LiveAction action = command.action;
  if (action == LiveAction::NextSource) {
    // The server's sources in its order, round to the first after the last.
    const std::vector<CaptureSource> sources = ListCaptureSources(connection_);
    if (sources.empty()) return;
    std::size_t at = 0;
    while (at < sources.size() && sources[at].name != source_.name) ++at;
    Listen(sources[at < sources.size() ? (at + 1) % sources.size() : 0]);
    return;
  }
  // Nothing to seek, skip or turn up in what we only hear.
  const bool toggles = action == LiveAction::Pause || (action == LiveAction::Play && paused_) ||
                       (action == LiveAction::Hold && !paused_);
  if (!toggles) return;
  paused_ = !paused_;
  if (!paused_) {
    restartedAt_ = capture_->Taken();
    RestartStream(frames_, restartedAt_);
    smoother_ = {};
    clock_ = {};
  }
}

std::string SourceListener::Title() const {
  return "Vortiga: listening to " + (source_.description.empty() ? source_.name : source_.description);
}

std::string SourceListener::Status() {
  std::string status = "listening to " + source_.description + "  (" + source_.name + ")";
  if (paused_) status += "   paused";
  return status;
}

}  // namespace vortiga
