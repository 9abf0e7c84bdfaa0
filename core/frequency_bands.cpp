// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/frequency_bands.h"

#include <cmath>

namespace vortiga {

// Computes band edges in hertz, linear up to band 80 (2000 Hz), then geometric: edge 81 is 2025
// Hz.
double BandEdgeHz(std::size_t band) {
  if (band <= kLinearBands) return kLinearBandHz * double(band);
  return kLinearBandHz * double(kLinearBands) * std::pow(kBandGrowth, double(band - kLinearBands));
}

}  // namespace vortiga
