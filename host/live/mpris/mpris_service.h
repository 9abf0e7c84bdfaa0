// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: the player on the desktop's session bus as an MPRIS2 media
// player (org.mpris.MediaPlayer2.vortiga, or .vortiga.instance<pid> beside
// another), so media keys, panels and `playerctl` control it: play, pause,
// stop (a pause), next, previous, seek, set position, volume, and its
// metadata (the file's title, artist and album, its length). Through
// libsystemd's sd-bus, on the loop's own thread: Process() answers what
// came since the last turn and tells the bus when the state changed.
//
// No session bus (none started, or none reachable) means no MPRIS and no
// message: the window works as it does without a desktop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/live/live_feed.h"

struct sd_bus;
struct sd_bus_slot;

namespace vortiga {

class MprisService {
 public:
  explicit MprisService(LiveFeed& feed);
  ~MprisService();
  MprisService(const MprisService&) = delete;
  MprisService& operator=(const MprisService&) = delete;

  // The name it holds on the bus, or empty without one.
  const std::string& BusName() const { return name_; }

  // Answers the bus; returns true once it was asked to quit.
  bool Process();

  // For the bus's callbacks.
  LiveFeed& Feed() { return feed_; }
  std::optional<MediaState> State() { return feed_.Media(); }
  void AskToQuit() { quit_ = true; }

 private:
  LiveFeed& feed_;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* root_ = nullptr;
  sd_bus_slot* player_ = nullptr;
  std::string name_;
  bool quit_ = false;
  std::optional<MediaState> told_;  // what the bus was last told of
};

}  // namespace vortiga
