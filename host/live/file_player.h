// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: `vortiga play`: a play list through the sound server.
//
// Each file is decoded a chunk at a time (host/audio) ahead of the sound
// server, and every decoded sample goes both to the server and to the
// analysis core, so a frame's snapshot is made from the very samples being
// heard, exactly as `render` makes it: a frame for sample p is render's
// frame for p. A seek starts the file again at the new place, with the
// window before it decoded too, as `render --start` does. A file that fails
// to open or to decode is told in one line, `render`'s own, and skipped.
//
// A file that ends on its own is followed in the same stream by the next,
// without waiting for it to be heard to the end: at the same rate right
// after its last sample, at another once the output has taken the last of
// it (the stream then starts again at the new rate). The picture follows
// the sound heard across the change; only the end of the list drains.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/frame_stream.h"
#include "core/sound_feed.h"
#include "host/audio/sound_source.h"
#include "host/live/live_clock.h"
#include "host/live/live_feed.h"
#include "host/live/pulse/pulse_playback.h"

namespace vortiga {

// Prints one line about a file that is skipped.
using SayLine = std::function<void(const std::string&)>;

class FilePlayer final : public LiveFeed {
 public:
  // Opens the first file of `files` that opens, telling of those that do not.
  // Throws AudioError, the last file's own, when none does.
  // `loop`: the list starts again once it is over, and n on the last file
  // goes to the first; without it n on the last file stays on it.
  // `volume`: the stream's to begin with, else the server's own.
  FilePlayer(std::vector<std::string> files, double offsetMs, bool loop, std::optional<int> volume, SayLine say);
  ~FilePlayer() override;

  // Starts playing on the server.
  void Start(const PulseConnection& connection);

  void Pump() override;
  bool NextSnapshot(std::int64_t leadUs, HostSnapshot& out, FrameStamp& stamp) override;
  // Pause, Play and Hold; a seek by or to a place (past the end of the file
  // is the next file, as n goes there); the next and previous file; the
  // volume by a step or to a level, and mute (any change of the volume ends
  // it). Nothing once the list is over.
  void Act(const LiveCommand& command) override;
  bool Finished() const override { return tracks_.empty(); }
  int ExitStatus() const override;
  std::string Title() const override;
  std::string Status() override;
  // The file heard, or none once the list is over.
  const SoundSource* Playing() const { return tracks_.empty() ? nullptr : &tracks_.front()->source; }
  std::optional<MediaState> Media() override;
  // The dropped files (folders as `play` takes them) become the list, from
  // the first that opens; those that do not are told, and with none the
  // list playing goes on.
  void PlayInstead(const std::vector<std::string>& paths) override;
  // The volume the keys set (or it began with), else none.
  std::optional<int> Volume() const { return volume_; }

 private:
  // One file on its way through the stream: decoded a chunk at a time into a
  // frame stream of its own, and heard from a place in the stream's count on.
  struct Track {
    Track() = default;
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;
    std::size_t index = 0;  // in files_
    SoundSource source;
    FrameStream frames;  // by sample: the frame for the sample heard
    SoundFeed feed;      // reads source
    std::int64_t firstSample = 0;  // the file's first sample in the stream
    // Its sample anchorSample is heard at the stream's count anchorHeard.
    std::int64_t anchorSample = 0, anchorHeard = 0;
    bool fresh = false;  // a file begun, not a seek in the one heard
    MonotonicFirst clock;
  };
  using TrackPtr = std::unique_ptr<Track>;
  struct Opened {
    std::size_t index;
    SoundSource source;
  };

  // The first file that opens, from `index` going by `step`, round the list
  // with loop_, else to its end; each file tried once.
  std::optional<Opened> OpenFrom(std::size_t index, int step);
  // Ready to play from `sample`, the window before it decoded as `render
  // --start` does. Throws AudioError.
  TrackPtr MakeTrack(Opened opened, std::int64_t sample, bool fresh);
  // The first file from `index` by `step` that opens and starts, from its start.
  TrackPtr TrackFrom(std::size_t index, int step);
  // The stream starts again with `track`; with `keepHeard`, what the output
  // still holds of the track heard goes on being shown until the new sound is heard.
  void Begin(TrackPtr track, bool keepHeard);
  void StartAt(std::int64_t sample);
  void Skip(int step);
  // A seek to `target` in this file: before its start, the start; past its end, the next file.
  void SeekTo(std::int64_t target);
  void SetVolume(int percent);  // 0 to 100, the mute ended
  void SetPaused(bool paused);
  // What was written is over: the next file follows it in the stream (at
  // another rate once the output took the last of it), else the stream drains.
  void PlayOn();
  void WriteWhatFits();
  // One more chunk into the track's frame stream, and for the track written,
  // on its way to the server; a file that fails is told and ends there.
  void DecodeChunk(Track& track);
  // The track heard at the stream's count `heard`; those before it are over.
  Track& HeardAt(std::int64_t heard);
  std::int64_t SampleOf(const Track& track, std::int64_t heard) const;
  std::int64_t HeardSample();
  // The file as the title and status line name it: "Artist – Title" when tagged.
  std::string Shown(const Track& track) const;
  std::string TitleOf(const Track& track) const { return "Vortiga: " + Shown(track); }

  std::vector<std::string> files_;
  double offsetMs_;
  bool loop_;
  SayLine say_;

  // In the order heard: the front is heard now, the back is being written.
  // Empty once the list is over.
  std::deque<TrackPtr> tracks_;
  TrackPtr waiting_;       // the next file at another rate, until the output took the last one's sound
  bool listOver_ = false;  // nothing follows the track written
  std::unique_ptr<PulsePlayback> stream_;
  std::vector<float> pending_;  // decoded, not yet taken by the server: interleaved stereo
  HeardSmoother smoother_;      // on the stream's count
  const Track* lastShown_ = nullptr;
  std::int64_t lastFirst_ = 0;
  // The track heard when the stream last started again, while its sound
  // plays out of the output, and when it was at its anchor.
  const Track* carried_ = nullptr;
  std::int64_t carriedFromNs_ = 0;
  bool guessing_ = false;  // the stream's count was the wall clock's guess at the last frame

  std::int64_t starts_ = 0;  // files begun, for MediaState::track
  bool started_ = false;  // the stream's sound has moved since it was made
  bool paused_ = false;
  std::optional<int> volume_;  // the server's own until a key changes it
  bool muted_ = false;         // the stream silent, its volume kept
  int failures_ = 0;
};

}  // namespace vortiga
