// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: where the sound of a live window comes from. Two feeds share the
// role: a play list played through the sound server (file_player.h), and a
// capture source listened to (source_listener.h). Each keeps its own
// analysis core and its own clock, and makes the snapshot of the frame the
// loop is about to show; the loop does not know which one it drives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/host_snapshot.h"
#include "host/live/live_keys.h"

namespace vortiga {

// Which sound a frame shows: the file of the play list (0 for a capture), and
// the first sample of its waveform in that file (or since capture began).
struct FrameStamp {
  int file = 0;
  std::int64_t first = 0;
};

// What a desktop's media controls (MPRIS) see of a feed that plays media.
struct MediaState {
  bool paused = false;
  std::string title, artist, album;  // the tags; the title falls back on the file's name
  std::int64_t track = 0;            // counts the files started, so a new one is told from the last
  std::int64_t lengthUs = 0, positionUs = 0;
  int volumePercent = 100;           // 0 while muted
  bool canGoNext = false, canGoPrevious = false;
};

class LiveFeed {
 public:
  virtual ~LiveFeed() = default;

  // Moves the sound on: decodes and hands the server what it takes, or takes
  // what the source captured. Throws RunError when the server or the source
  // fails.
  virtual void Pump() = 0;

  // The snapshot of a frame that reaches the screen `leadUs` from now. False,
  // leaving `out` alone, when it would show the same sound as the last one
  // (paused, not started, past the end).
  virtual bool NextSnapshot(std::int64_t leadUs, HostSnapshot& out, FrameStamp& stamp) = 0;

  // A key's or the desktop's command (live_keys.h); those the feed has no
  // use for are passed over.
  virtual void Act(const LiveCommand& command) = 0;

  // Nothing more to show: the play list is over.
  virtual bool Finished() const = 0;
  // The exit status once finished.
  virtual int ExitStatus() const = 0;

  // What the window's title and status line say: the file or source shown.
  virtual std::string Title() const = 0;
  virtual std::string Status() = 0;

  // Media for the desktop's controls: none for what is only heard (listen).
  virtual std::optional<MediaState> Media() { return std::nullopt; }
  // Files or folders dropped on the window: played instead (by a player).
  virtual void PlayInstead(const std::vector<std::string>&) {}
};

}  // namespace vortiga
