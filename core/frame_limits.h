// SPDX-License-Identifier: GPL-2.0-or-later
// core: the frame sizes and rates every host takes, written once. A host
// may ask for more of a frame than these (a video needs an even size), but
// never for less: the largest frame is 3840x2160 and the fastest rate 240
// frames a second everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/frame_pipeline.h"

namespace vortiga {

inline constexpr FrameSize kLargestSize{3840, 2160};
inline constexpr std::int64_t kFewestFps = 1, kMostFps = 240;

// Whether `size` lies between `smallest` and kLargestSize, both included.
bool SizeWithin(FrameSize size, FrameSize smallest);

// "WIDTHxHEIGHT" within `smallest` ... kLargestSize. Nothing for text of
// another shape; `outOfRange` is set when the shape is right but the size
// is not.
std::optional<FrameSize> ParseSize(std::string_view text, FrameSize smallest, bool* outOfRange = nullptr);

// "640x480".
std::string SizeText(FrameSize size);
// "2x2 to 3840x2160": the range a refusal and --help name alike.
std::string SizeRangeText(FrameSize smallest);

}  // namespace vortiga
