// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: what the keys do in the window, and the help that lists them.
// The window (live_window.h) turns key presses into these actions; the
// loop and the sound act on them. Portable.
#pragma once

#include <span>
#include <string_view>

namespace vortiga {

enum class LiveAction {
  None,
  Quit,            // q, Esc (and closing the window)
  Pause,           // space, the play and stop media keys
  SeekBack,        // left: 5 s back
  SeekForward,     // right: 5 s on
  NextFile,        // n, the next-track media key
  PreviousFile,    // p, the previous-track media key
  Fullscreen,      // f, F11
  NextBackground,  // b: clear, fade, keep, clear, ...
  VolumeUp,        // up, the volume-up media key
  VolumeDown,      // down, the volume-down media key
  Help,            // h, ?
  NextSource,      // s: listen's next capture source
};

inline constexpr double kSeekSeconds = 5.0;
inline constexpr int kVolumeStepPercent = 5;

struct KeyHelp {
  std::string_view keys, what;
};

// The help overlay's lines, in the order shown.
std::span<const KeyHelp> KeyHelpLines();

}  // namespace vortiga
