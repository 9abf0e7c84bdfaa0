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

// At another rate the next file starts the stream again, which drops what
// the server holds and the output has not taken: it waits until no more than
// this is left.
constexpr std::int64_t kRefillUs = 50'000;

}  // namespace

FilePlayer::FilePlayer(std::vector<std::string> files, double offsetMs, bool loop, std::optional<int> volume,
                       SayLine say)
    : files_(std::move(files)), offsetMs_(offsetMs), loop_(loop), say_(std::move(say)), volume_(volume) {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    try {
      tracks_.push_back(MakeTrack({i, OpenSoundFile(files_[i])}, 0, true));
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
  stream_ = std::make_unique<PulsePlayback>(connection, tracks_.front()->source.rate, volume_, paused_,
                                            TitleOf(*tracks_.front()));
}

int FilePlayer::ExitStatus() const { return failures_ > 0 ? 2 : 0; }

std::optional<FilePlayer::Opened> FilePlayer::OpenFrom(std::size_t index, int step) {
  const auto count = std::ptrdiff_t(files_.size());
  auto at = std::ptrdiff_t(index);
  for (std::ptrdiff_t tried = 0; tried < count; ++tried, at += step) {
    if (loop_) at = (at % count + count) % count;
    if (at < 0 || at >= count) break;
    try {
      return Opened{std::size_t(at), OpenSoundFile(files_[std::size_t(at)])};
    } catch (const AudioError& e) {
      say_(e.what());
      ++failures_;
    }
  }
  return std::nullopt;
}

FilePlayer::TrackPtr FilePlayer::MakeTrack(Opened opened, std::int64_t sample, bool fresh) {
  auto track = std::make_unique<Track>();
  track->index = opened.index;
  track->source = std::move(opened.source);
  track->feed = FeedOf(track->source);
  track->fresh = fresh;
  const std::int64_t rate = track->source.rate;
  // Reads only go forward.
  if (track->source.position > FeedStart(sample, rate)) track->source = ReopenSoundSource(track->source);
  // The window before the first frame is the file's sound, as in `render --start`.
  track->frames = MakeFrameStream(rate, FrameRate{});
  StartStreamAt(track->source, track->frames, sample);
  // What lies before `sample` is for the analysis only, not to be heard.
  FeedUntilHeld(track->feed, track->frames, sample);
  track->firstSample = track->anchorSample = sample;
  return track;
}

FilePlayer::TrackPtr FilePlayer::TrackFrom(std::size_t index, int step) {
  for (std::size_t tries = 0; tries < files_.size(); ++tries) {
    std::optional<Opened> opened = OpenFrom(index, step);
    if (!opened) return nullptr;
    const std::size_t at = opened->index;
    try {
      return MakeTrack(std::move(*opened), 0, true);
    } catch (const AudioError& e) {
      say_(e.what());
      ++failures_;
      index = at + std::size_t(std::ptrdiff_t(step));
    }
  }
  return nullptr;
}

std::int64_t FilePlayer::SampleOf(const Track& track, std::int64_t heard) const {
  return SampleAtHeard(track.anchorSample, track.anchorHeard, heard, track.source.rate, stream_->Rate());
}

void FilePlayer::Begin(TrackPtr track, bool keepHeard) {
  TrackPtr heard;
  const std::int64_t now = NowNs();
  if (keepHeard && stream_->Moving()) {
    // Where the picture is now, from the smoothed clock, so it goes on from there.
    const std::int64_t count = smoother_.estimate
                                   ? *smoother_.estimate + SamplesIn((now - smoother_.atNs) / 1000, stream_->Rate())
                                   : stream_->Heard();
    heard = std::move(tracks_[0]);
    for (std::size_t i = 1; i < tracks_.size() && tracks_[i]->anchorHeard <= count; ++i) heard = std::move(tracks_[i]);
    heard->anchorSample = SampleOf(*heard, count);
  }
  const bool told = !heard && track->fresh;
  tracks_.clear();
  waiting_.reset();
  listOver_ = false;
  pending_.clear();
  smoother_ = {};
  lastShown_ = nullptr;
  stream_->Restart(track->source.rate, TitleOf(*track));
  carried_ = heard.get();
  carriedFromNs_ = now;
  if (heard) {
    // In the new count: below 0 while the output plays what it held.
    heard->anchorHeard = stream_->Heard();
    tracks_.push_back(std::move(heard));
  }
  if (told) ++starts_;
  track->anchorHeard = 0;
  tracks_.push_back(std::move(track));
}

void FilePlayer::StartAt(std::int64_t sample) {
  Track& heard = *tracks_.front();
  try {
    Begin(MakeTrack({heard.index, ReopenSoundSource(heard.source)}, sample, false), true);
  } catch (const AudioError& e) {
    say_(e.what());
    ++failures_;
    Skip(+1);
  }
}

std::optional<MediaState> FilePlayer::Media() {
  if (tracks_.empty()) return std::nullopt;
  const Track& track = *tracks_.front();
  MediaState state;
  state.paused = paused_;
  state.title = track.source.tags.title.empty() ? BaseName(files_[track.index]) : track.source.tags.title;
  state.artist = track.source.tags.artist;
  state.album = track.source.tags.album;
  state.track = starts_;
  state.lengthUs = track.source.frames * 1'000'000 / track.source.rate;
  state.positionUs = HeardSample() * 1'000'000 / track.source.rate;
  state.volumePercent = muted_ ? 0 : volume_.value_or(100);
  state.canGoNext = loop_ || track.index + 1 < files_.size();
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
      TrackPtr track = MakeTrack({i, std::move(opened)}, 0, true);
      files_ = std::move(files);
      // The list's numbers change: nothing of the old one is shown after this.
      Begin(std::move(track), false);
      return;
    } catch (const AudioError& e) {
      say_(e.what());
      ++failures_;
    }
  }
}

void FilePlayer::Skip(int step) {
  // Back from the first file is the first file again, or the last with loop.
  const std::size_t index = tracks_.front()->index;
  const std::size_t previous = index > 0 ? index - 1 : files_.size() - 1;
  TrackPtr track = step > 0 ? TrackFrom(index + 1, +1) : nullptr;
  if (step < 0 && (loop_ || index > 0)) track = TrackFrom(previous, -1);
  if (step < 0 && !track) track = TrackFrom(index, +1);
  if (!track) {
    tracks_.clear();
    return;
  }
  Begin(std::move(track), true);
}

void FilePlayer::DecodeChunk(Track& track) {
  try {
    FeedChunk(track.feed, track.frames);
  } catch (const AudioError& e) {
    say_(e.what());
    ++failures_;
    EndStream(track.frames);  // what came before is played and shown; the next file follows
    return;
  }
  if (&track == tracks_.back().get()) {
    const StereoChunk chunk = LastChunk(track.feed);
    const std::size_t at = pending_.size();
    pending_.resize(at + 2 * chunk.left.size());
    for (std::size_t i = 0; i < chunk.left.size(); ++i) {
      pending_[at + 2 * i] = chunk.left[i];
      pending_[at + 2 * i + 1] = chunk.right[i];
    }
  }
}

void FilePlayer::WriteWhatFits() {
  Track& written = *tracks_.back();
  for (std::size_t writable = stream_->WritableFrames(); writable > 0;) {
    if (pending_.empty()) {
      if (Ended(written.frames)) break;
      DecodeChunk(written);
      continue;
    }
    const std::size_t frames = std::min(writable, pending_.size() / 2);
    stream_->Write(std::span(pending_).first(2 * frames));
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(2 * frames));
    writable -= frames;
  }
}

void FilePlayer::PlayOn() {
  const Track& written = *tracks_.back();
  if (!loop_ && written.index + 1 >= files_.size()) {
    listOver_ = true;
    return;
  }
  TrackPtr next = TrackFrom(written.index + 1, +1);
  if (!next) {
    listOver_ = true;
  } else if (next->source.rate == stream_->Rate()) {
    // Right after the last sample written, in the same count.
    next->anchorHeard = stream_->Written();
    tracks_.push_back(std::move(next));
  } else {
    waiting_ = std::move(next);
  }
}

void FilePlayer::Pump() {
  if (tracks_.empty()) return;
  stream_->ThrowIfFailed();
  WriteWhatFits();
  if (!Ended(tracks_.back()->frames) || !pending_.empty()) return;
  if (!waiting_ && !listOver_) {
    PlayOn();
    if (!waiting_ && !listOver_) WriteWhatFits();  // the next file, right after
  }
  if (waiting_) {
    const std::optional<std::int64_t> queued = stream_->QueuedUs();
    if (!stream_->Moving() || (queued && *queued <= kRefillUs)) Begin(std::move(waiting_), true);
  } else if (listOver_) {
    stream_->Drain();
    if (stream_->Drained()) tracks_.clear();  // heard to the end
  }
}

FilePlayer::Track& FilePlayer::HeardAt(std::int64_t heard) {
  while (tracks_.size() > 1 && tracks_[1]->anchorHeard <= heard) {
    if (tracks_.front().get() == carried_) carried_ = nullptr;
    tracks_.pop_front();
    lastShown_ = nullptr;
    if (tracks_.front()->fresh) ++starts_;
    stream_->SetTitle(TitleOf(*tracks_.front()));
  }
  return *tracks_.front();
}

std::int64_t FilePlayer::HeardSample() {
  if (tracks_.empty()) return 0;
  const Track& track = *tracks_.front();
  if (!stream_) return track.firstSample;
  return std::clamp(SampleOf(track, stream_->Heard()), track.firstSample,
                    std::max(track.firstSample, track.source.frames));
}

bool FilePlayer::NextSnapshot(std::int64_t leadUs, HostSnapshot& out, FrameStamp& stamp) {
  if (tracks_.empty()) return false;
  const std::int64_t rate = stream_->Rate();
  const bool moving = stream_->Moving();
  // The first frame comes with the first sound, not before it on a still picture.
  started_ = started_ || moving;
  if (!started_ && !paused_) return false;
  // The wall clock's guess at where a restarted stream's new sound starts
  // may be tens of milliseconds early (PipeWire's server places it a period
  // of its graph on): the old sound is shown until the server's word, and its
  // first word is taken as it is, not smoothed toward the guess.
  const bool guessing = stream_->Guessing();
  if (guessing_ && !guessing) smoother_ = {};
  guessing_ = guessing;
  const std::int64_t heard = SmoothHeardPlaying(smoother_, stream_->Heard(), NowNs(), moving, rate);
  const std::int64_t shown = ShownFirstSample(heard, leadUs, offsetMs_, moving, rate);
  Track& track = guessing && carried_ ? *tracks_.front() : HeardAt(shown);
  if (&track == carried_ && moving) {
    // What the output held at the restart plays on at its own pace until the
    // new sound follows it, and the server's word on where that is may come
    // after the output took another period of the old (PulseAudio's null
    // output takes some 45 ms): the old sound goes on by the wall clock from
    // where it was, not by a count that may step back.
    const std::int64_t since = SamplesIn((NowNs() - carriedFromNs_) / 1000, rate);
    track.anchorHeard = shown - ShownFirstSample(since, leadUs, offsetMs_, moving, rate);
  }
  const std::int64_t first = NotBefore(track.clock, std::max(SampleOf(track, shown), track.firstSample));
  // Past the end there is no frame, as in `render`.
  if (first >= track.source.frames) return false;
  if (lastShown_ == &track && lastFirst_ == first) return false;
  while (!Ended(track.frames) && !CanMakeAt(track.frames, first)) DecodeChunk(track);
  if (Ended(track.frames) && first >= HeldEnd(track.frames)) return false;  // cut short by damage
  if (!MakeSnapshotAt(track.frames, first, out)) {
    throw InternalError("a live frame's sound was let go of before it was shown");
  }
  stamp = {int(track.index), first};
  lastShown_ = &track;
  lastFirst_ = first;
  return true;
}

void FilePlayer::SeekTo(std::int64_t target) {
  if (target < tracks_.front()->source.frames) {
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
  carried_ = nullptr;  // the old sound stands with the stream, where the picture has it
  stream_->Cork(paused_);
}

void FilePlayer::Act(const LiveCommand& command) {
  if (tracks_.empty()) return;
  const Track& heard = *tracks_.front();
  const std::int64_t rate = heard.source.rate;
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
                                       std::max<std::int64_t>(0, heard.source.frames - 1)));
      break;
    case LiveAction::NextFile:
      if (loop_ || heard.index + 1 < files_.size()) Skip(+1);  // the last file stays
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

std::string FilePlayer::Shown(const Track& track) const {
  return TagLine(track.source.tags, BaseName(files_[track.index]));
}

std::string FilePlayer::Title() const { return tracks_.empty() ? "Vortiga" : TitleOf(*tracks_.front()); }

std::string FilePlayer::Status() {
  if (tracks_.empty()) return "";
  const Track& track = *tracks_.front();
  const std::int64_t rate = track.source.rate;
  std::string status = Shown(track);
  if (files_.size() > 1) {
    status = std::to_string(track.index + 1) + "/" + std::to_string(files_.size()) + "  " + status;
  }
  status += "   " + Clock(HeardSample(), rate) + " / " + Clock(track.source.frames, rate);
  if (paused_) status += "   paused";
  if (volume_) status += "   volume " + std::to_string(*volume_) + "%";
  if (muted_) status += "   muted";
  return status;
}

}  // namespace vortiga
