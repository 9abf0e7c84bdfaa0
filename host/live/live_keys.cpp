// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/live_keys.h"

#include <array>

namespace vortiga {

// Gives the help overlay its table of keys; the table is static, so the span handed out stays good
// after the call returns.
std::span<const KeyHelp> KeyHelpLines() {
  // The 12 has to grow with a row added, or this does not compile; with fewer rows the rest would
  // be blank.
  static constexpr std::array<KeyHelp, 12> kLines = {{
      {"space", "pause, play"},
      {"\u2190 \u2192", "5 s back, 5 s on"},
      {"n  p", "next, previous file"},
      {"\u2191 \u2193", "volume up, down"},
      {"m", "mute, and back at the same volume"},
      {"f  F11", "full screen, window (or a double click)"},
      {"b", "next background: clear, fade, keep"},
      {"s", "listen: the next capture source"},
      {"h  ?", "this help, on and off"},
      {"q  Esc", "quit (Esc leaves full screen first)"},
      {"", ""},
      {"", "seek, files and volume are for play; listen shows what it hears"},
  }};
  return kLines;
}

}  // namespace vortiga
