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
#pragma once

#include <cstdint>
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
  bool Finished() const override { return !source_; }
  int ExitStatus() const override;
  std::string Title() const override;
  std::string Status() override;
  // The file playing, or none once the list is over.
  const SoundSource* Playing() const { return source_ ? &*source_ : nullptr; }
  std::optional<MediaState> Media() override;
  // The dropped files (folders as `play` takes them) become the list, from
  // the first that opens; those that do not are told, and with none the
  // list playing goes on.
  void PlayInstead(const std::vector<std::string>& paths) override;
  // The volume the keys set (or it began with), else none.
  std::optional<int> Volume() const { return volume_; }

 private:
  // The first file that opens, from `index` going by `step`, round the list
  // with loop_, else to its end; each file tried once.
  bool OpenFrom(std::size_t index, int step);
  void StartAt(std::int64_t sample);
  void Skip(int step);
  // A seek to `target` in this file: before its start, the start; past its end, the next file.
  void SeekTo(std::int64_t target);
  void SetVolume(int percent);  // 0 to 100, the mute ended
  void SetPaused(bool paused);
  // One more chunk into the frame stream, and when `heard`, on its way to the
  // server; false when the file failed and was skipped.
  bool DecodeChunk(bool heard);
  std::int64_t HeardSample();
  // The file as the title and status line name it: "Artist – Title" when tagged.
  std::string Shown() const;

  std::vector<std::string> files_;
  double offsetMs_;
  bool loop_;
  SayLine say_;
  const PulseConnection* connection_ = nullptr;

  std::size_t index_ = 0;
  std::optional<SoundSource> source_;  // empty once the list is over
  FrameStream frames_;  // by sample: the frame for the sample heard
  SoundFeed feed_;      // reads *source_
  std::unique_ptr<PulsePlayback> stream_;
  std::int64_t streamStart_ = 0;  // the file's sample the stream began with
  std::vector<float> pending_;    // decoded, not yet taken by the server: interleaved stereo
  HeardSmoother smoother_;
  MonotonicFirst clock_;
  std::optional<FrameStamp> last_;

  std::int64_t starts_ = 0;  // files started, for MediaState::track
  bool started_ = false;  // the stream's sound has moved since it was made
  bool paused_ = false;
  std::optional<int> volume_;  // the server's own until a key changes it
  bool muted_ = false;         // the stream silent, its volume kept
  int failures_ = 0;
};

}  // namespace vortiga
