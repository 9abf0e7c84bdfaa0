// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: the player on the desktop's session bus as an MPRIS2 media
// player (org.mpris.MediaPlayer2.vortiga, or .vortiga.instance<pid> beside
// another), so media keys, panels and `playerctl` control it: play, pause,
// stop (a pause), next, previous, seek, set position, volume, and its
// metadata (the file's title, artist and album, its length). Through
// libsystemd's sd-bus, on the loop's own thread: Process() answers what
// came since the last turn and tells the bus when the state changed.
//
// A call acts as the keys do: it becomes the loop's command (live_keys.h),
// the key's own action where a key does the same (play/pause, next,
// previous, volume, quit) and one with an amount for the rest (seek by, set
// the position, set the volume), acted on by the loop beside the keys. So
// Next on the last file does what n does, and the status line tells of it.
// Questions asked after a call wait for the next turn, by when the loop has
// acted on it: a client that pauses and then reads the status reads Paused.
//
// No session bus (none started, or none reachable) means no MPRIS and no
// message: the window works as it does without a desktop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/live/live_feed.h"

struct sd_bus;
struct sd_bus_slot;

namespace vortiga {

class MprisService {
 public:
  // Reads the feed's media for the bus; never acts on it itself.
  explicit MprisService(LiveFeed& feed);
  ~MprisService();
  MprisService(const MprisService&) = delete;
  MprisService& operator=(const MprisService&) = delete;

  // The name it holds on the bus, or empty without one.
  const std::string& BusName() const { return name_; }

  // Tells the bus what changed since the last turn, answers what came, and
  // adds the commands its calls asked for to `commands`.
  void Process(std::vector<LiveCommand>& commands);

  // For the bus's callbacks.
  std::optional<MediaState> State() { return feed_.Media(); }
  void Ask(LiveCommand command) { asked_.push_back(command); }

 private:
  void Close();  // the bus went away, or never was ours

  LiveFeed& feed_;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* root_ = nullptr;
  sd_bus_slot* player_ = nullptr;
  std::string name_;
  std::vector<LiveCommand> asked_;  // since the last turn
  std::optional<MediaState> told_;  // what the bus was last told of
};

}  // namespace vortiga
