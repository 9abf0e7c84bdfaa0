// SPDX-License-Identifier: GPL-2.0-or-later
// core: which frequencies each spectrum byte measures. The bands are fixed
// in hertz, the same at every sample rate, so a song looks the same from a
// 44.1 kHz file and from a 96 kHz one.
//
// Bands 0 ... 79 are 25 Hz wide, from 0 to 2 kHz; bands 80 ... 255 grow by
// 1.25 % each (the same 25 Hz at 2 kHz, so the scale has no seam) up to
// 17.8 kHz. Linear where the beat and the bass live, logarithmic above, like
// the mel scale. The module reads four of these bytes:
//   index 3   (channel 1)  75 ... 100 Hz  kick and bass: ring group A's radius
//   index 12  (channel 1) 300 ... 325 Hz  low mids: group A's depth
//   index 260 (channel 2, band 4)  100 ... 125 Hz  bass: group B's radius
//   index 267 (channel 2, band 11) 275 ... 300 Hz  low mids: group B's depth
#pragma once

#include <cstddef>

namespace vortiga {

inline constexpr double kLinearBandHz = 25.0;
inline constexpr std::size_t kLinearBands = 80;
inline constexpr double kBandGrowth = 1.0125;

// The lower edge of band `band`, 0 ... 256; band b spans [BandEdgeHz(b), BandEdgeHz(b + 1)).
double BandEdgeHz(std::size_t band);

}  // namespace vortiga
