// SPDX-License-Identifier: GPL-2.0-or-later
// visualizer: every colour the frame uses. Pixels are opaque words to us.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kFirstTraceColor = 0xFF77FF00;
inline constexpr std::uint32_t kSecondTraceColor = 0xFF00FFFE;
inline constexpr std::uint32_t kFirstBeamColor = 0x7F7F7F00;
inline constexpr std::uint32_t kSecondBeamColor = 0x7F007F7E;
// Group A is a crossed first-channel trace pixel, not the trace colour itself.
inline constexpr std::uint32_t kRingGroupAColor = 0xFF7FFF00;
inline constexpr std::uint32_t kRingGroupBColor = 0xFF00FFFE;
