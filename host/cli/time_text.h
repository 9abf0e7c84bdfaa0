// SPDX-License-Identifier: GPL-2.0-or-later
// host/cli: times and frame rates as people write them, checked before
// anything is converted: a time is seconds ("90", "1.5", "2e1"), mm:ss or
// hh:mm:ss (each with a fraction on the seconds); a rate is a whole number,
// a fraction ("30000/1001") or a decimal ("59.94", "23.976", taken as the
// NTSC fraction it stands for).
#pragma once

#include <string>

#include "core/frame_clock.h"
#include "core/frame_limits.h"  // kFewestFps, kMostFps

namespace vortiga {

// The longest time taken: beyond any sound we decode (2^50 samples at 1 kHz
// are 35 700 years; a million hours is plenty) and small enough that a time
// times any rate stays far inside 64 bits.
inline constexpr double kLongestSeconds = 3.6e9;


// Seconds from 0 to kLongestSeconds. Throws HostError naming `option`.
double ParseTime(const std::string& text, const std::string& option);

// kFewestFps to kMostFps frames a second, numerator and denominator below 2^20 as the
// frame clock needs them. Throws HostError naming `option`.
FrameRate ParseFrameRate(const std::string& text, const std::string& option);

// "30", "29.97" or "30000/1001" for messages.
std::string FrameRateText(FrameRate rate);

}  // namespace vortiga
