// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: what the keys do in the window, and the help that lists them.
// The window (live_window.h) turns key presses into these actions and the
// desktop's media controls (mpris/) their calls; the loop and the sound act
// on both alike, so a call does what its key does. Portable.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vortiga {

enum class LiveAction {
  None,
  Quit,            // q, Esc (and closing the window)
  Pause,           // space, the play media key: pauses, or plays when paused
  Play,            // plays when paused, else nothing
  Hold,            // the stop media key: pauses when playing, else nothing
  SeekBack,        // left: 5 s back
  SeekForward,     // right: 5 s on
  SeekBy,          // by LiveCommand::amount microseconds, back where negative
  SeekTo,          // to LiveCommand::amount microseconds into the file
  NextFile,        // n, the next-track media key
  PreviousFile,    // p, the previous-track media key
  Fullscreen,      // f, F11
  NextBackground,  // b: clear, fade, keep, clear, ...
  VolumeUp,        // up, the volume-up media key
  VolumeDown,      // down, the volume-down media key
  SetVolume,       // to LiveCommand::amount percent, 0 to 100
  Mute,            // m, the mute media key: silent, and back at the same volume
  Help,            // h, ?
  NextSource,      // s: listen's next capture source
};

// An action and, for those that take one, its amount.
struct LiveCommand {
  LiveAction action = LiveAction::None;
  std::int64_t amount = 0;
};

inline constexpr double kSeekSeconds = 5.0;
inline constexpr int kVolumeStepPercent = 5;

struct KeyHelp {
  std::string_view keys, what;
};

// The help overlay's lines, in the order shown.
std::span<const KeyHelp> KeyHelpLines();

}  // namespace vortiga
