// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/file_player.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "core/frame_clock.h"
#include "core/internal_error.h"
#include "host/audio/audio_error.h"
#include "host/host_error.h"
#include "host/live/play_list.h"
#include "host/audio/source_feed.h"

namespace vortiga {

namespace {

std::string Clock(std::int64_t sample, std::int64_t rate) {
  const std::int64_t seconds = sample / rate;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

FilePlayer::FilePlayer(std::vector<std::string> files, double offsetMs, bool loop, std::optional<int> volume,
                       SayLine say)
    : files_(std::move(files)),
      offsetMs_(offsetMs),
      loop_(loop),
      say_(std::move(say)),
      feed_(MakeSoundFeed([this](std::span<float> left, std::span<float> right) {
        return ReadStereo(*source_, left, right);
      })),
      volume_(volume) {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    try {
      source_ = OpenSoundFile(files_[i]);
      index_ = i;
      return;
    } catch (const AudioError& e) {
      if (i + 1 == files_.size()) throw;  // nothing to play: the last failure is the tool's error
      say_(e.what());
      ++failures_;
    }
  }
  throw std::invalid_argument("an empty play list");
}

FilePlayer::~FilePlayer() = default;

void FilePlayer::Start(const PulseConnection& connection) {
  connection_ = &connection;
  StartAt(0);
}

int FilePlayer::ExitStatus() const { return failures_ > 0 ? 2 : 0; }

bool FilePlayer::OpenFrom(std::size_t index, int step) {
  const auto count = std::ptrdiff_t(files_.size());
  auto at = std::ptrdiff_t(index);
  for (std::ptrdiff_t tried = 0; tried < count; ++tried, at += step) {
    if (loop_) at = (at % count + count) % count;
    if (at < 0 || at >= count) break;
    try {
      source_ = OpenSoundFile(files_[std::size_t(at)]);
      index_ = std::size_t(at);
      return true;
    } catch (const AudioError& e) {
      say_(e.what());
      ++failures_;
    }
  }
  return false;
}

void FilePlayer::StartAt(std::int64_t sample) {
  const std::int64_t rate = source_->rate;
  pending_.clear();
  try {
    // Reads only go forward.
    if (source_->position > FeedStart(sample, rate)) *source_ = OpenSoundFile(files_[index_]);
    // The window before the first frame is the file's sound, as in `render --start`.
    frames_ = MakeFrameStream(rate, FrameRate{});
    StartStreamAt(*source_, frames_, sample);
    // What lies before `sample` is for the analysis only, not to be heard.
    FeedUntilHeld(feed_, frames_, sample);
  } catch (const AudioError& e) {
    say_(e.what());
    ++failures_;
    Skip(+1);
    return;
  }
  streamStart_ = sample;
  smoother_ = {};
  clock_ = {};
  last_.reset();
  // One stream for the whole play list: a new one may start seconds late.
  if (stream_) {
    stream_->Restart(rate, Title());  // the old sound stops as the new one starts
  } else {
    stream_ = std::make_unique<PulsePlayback>(*connection_, rate, volume_, paused_, Title());
    started_ = false;
  }
}

std::optional<MediaState> FilePlayer::Media() {
  if (!source_) return std::nullopt;
  MediaState state;
  state.paused = paused_;
  state.title = source_->tags.title.empty() ? BaseName(files_[index_]) : source_->tags.title;
  state.artist = source_->tags.artist;
  state.album = source_->tags.album;
  state.track = starts_;
  state.lengthUs = source_->frames * 1'000'000 / source_->rate;
  state.positionUs = HeardSample() * 1'000'000 / source_->rate;
  state.volumePercent = muted_ ? 0 : volume_.value_or(100);
  state.canGoNext = loop_ || index_ + 1 < files_.size();
  state.canGoPrevious = true;  // back to the start of the first file, at least
  return state;
}

void FilePlayer::PlayInstead(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  try {
    files = ExpandPlayList(paths);
  } catch (const HostError& e) {
    say_(e.what());
    return;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    try {
      SoundSource opened = OpenSoundFile(files[i]);
      files_ = std::move(files);
      index_ = i;
      source_ = std::move(opened);
      ++starts_;
      StartAt(0);
      return;
    } catch (const AudioError& e) {
      say_(e.what());
      ++failures_;
    }
  }
}

void FilePlayer::Skip(int step) {
  // Back from the first file is the first file again, or the last with loop.
  const std::size_t previous = index_ > 0 ? index_ - 1 : files_.size() - 1;
  const bool found = step > 0 ? OpenFrom(index_ + 1, +1)
                              : ((loop_ || index_ > 0) && OpenFrom(previous, -1)) || OpenFrom(index_, +1);
  if (!found) {
    source_.reset();
    return;
  }
  ++starts_;
  StartAt(0);
}

bool FilePlayer::DecodeChunk(bool heard) {
  try {
    FeedChunk(feed_, frames_);
  } catch (const AudioError& e) {
    say_(e.what());
    ++failures_;
    Skip(+1);
    return false;
  }
  if (heard) {
    const StereoChunk chunk = LastChunk(feed_);
    const std::size_t at = pending_.size();
    pending_.resize(at + 2 * chunk.left.size());
    for (std::size_t i = 0; i < chunk.left.size(); ++i) {
      pending_[at + 2 * i] = chunk.left[i];
      pending_[at + 2 * i + 1] = chunk.right[i];
    }
  }
  return true;
}

void FilePlayer::Pump() {
  if (!source_) return;
  stream_->ThrowIfFailed();
  for (std::size_t writable = stream_->WritableFrames(); writable > 0;) {
    if (pending_.empty()) {
      if (Ended(frames_)) break;
      if (!DecodeChunk(true)) return;
      continue;
    }
    const std::size_t frames = std::min(writable, pending_.size() / 2);
    stream_->Write(std::span(pending_).first(2 * frames));
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(2 * frames));
    writable -= frames;
  }
  if (Ended(frames_) && pending_.empty()) {
    stream_->Drain();
    if (stream_->Drained()) Skip(+1);  // heard to the end
  }
}

std::int64_t FilePlayer::HeardSample() { return streamStart_ + stream_->Heard(); }

bool FilePlayer::NextSnapshot(std::int64_t leadUs, HostSnapshot& out, FrameStamp& stamp) {
  if (!source_) return false;
  const std::int64_t rate = source_->rate;
  const bool moving = stream_->Moving();
  // The first frame comes with the first sound, not before it on a still picture.
  started_ = started_ || moving;
  if (!started_ && !paused_) return false;
  const std::int64_t heard = SmoothHeard(smoother_, HeardSample(), NowNs(), moving, rate);
  std::int64_t first = ShownFirstSample(heard, leadUs, offsetMs_, moving, rate);
  first = NotBefore(clock_, std::max(first, streamStart_));
  // Past the end there is no frame, as in `render`.
  if (first >= source_->frames) return false;
  if (last_ && last_->first == first) return false;
  while (!Ended(frames_) && !CanMakeAt(frames_, first)) {
    if (!DecodeChunk(true)) return false;
  }
  if (!MakeSnapshotAt(frames_, first, out)) {
    throw InternalError("a live frame's sound was let go of before it was shown");
  }
  stamp = {int(index_), first};
  last_ = stamp;
  return true;
}

void FilePlayer::SeekTo(std::int64_t target) {
  if (target < source_->frames) {
    StartAt(std::max<std::int64_t>(0, target));
  } else {
    Act({LiveAction::NextFile});
  }
}

void FilePlayer::SetVolume(int percent) {
  volume_ = std::clamp(percent, 0, 100);
  stream_->SetVolume(*volume_);
  if (muted_) {
    muted_ = false;
    stream_->SetMute(false);
  }
}

void FilePlayer::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  stream_->Cork(paused_);
}

void FilePlayer::Act(const LiveCommand& command) {
  if (!source_) return;
  const std::int64_t rate = source_->rate;
  const std::int64_t step = std::int64_t(kSeekSeconds * double(rate));
  switch (command.action) {
    case LiveAction::Pause:
      SetPaused(!paused_);
      break;
    case LiveAction::Play:
      SetPaused(false);
      break;
    case LiveAction::Hold:
      SetPaused(true);
      break;
    case LiveAction::SeekBack:
      SeekTo(HeardSample() - step);
      break;
    case LiveAction::SeekForward:
      SeekTo(HeardSample() + step);
      break;
    case LiveAction::SeekBy:
      SeekTo(HeardSample() + SamplesIn(command.amount, rate));
      break;
    case LiveAction::SeekTo:
      // A place in the file, never past its end.
      StartAt(std::clamp<std::int64_t>(SamplesIn(command.amount, rate), 0,
                                       std::max<std::int64_t>(0, source_->frames - 1)));
      break;
    case LiveAction::NextFile:
      if (loop_ || index_ + 1 < files_.size()) Skip(+1);  // the last file stays
      break;
    case LiveAction::PreviousFile:
      Skip(-1);
      break;
    case LiveAction::VolumeUp:
      SetVolume(volume_.value_or(100) + kVolumeStepPercent);
      break;
    case LiveAction::VolumeDown:
      SetVolume(volume_.value_or(100) - kVolumeStepPercent);
      break;
    case LiveAction::SetVolume:
      SetVolume(int(std::clamp<std::int64_t>(command.amount, 0, 100)));
      break;
    case LiveAction::Mute:
      muted_ = !muted_;
      stream_->SetMute(muted_);
      break;
    default:
      break;
  }
}

std::string FilePlayer::Shown() const { return TagLine(source_->tags, BaseName(files_[index_])); }

std::string FilePlayer::Title() const { return source_ ? "Vortiga: " + Shown() : "Vortiga"; }

std::string FilePlayer::Status() {
  if (!source_) return "";
  const std::int64_t rate = source_->rate;
  std::string status = Shown();
  if (files_.size() > 1) {
    status = std::to_string(index_ + 1) + "/" + std::to_string(files_.size()) + "  " + status;
  }
  status += "   " + Clock(HeardSample(), rate) + " / " + Clock(source_->frames, rate);
  if (paused_) status += "   paused";
  if (volume_) status += "   volume " + std::to_string(*volume_) + "%";
  if (muted_) status += "   muted";
  return status;
}

}  // namespace vortiga
