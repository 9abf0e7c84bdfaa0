// SPDX-License-Identifier: GPL-2.0-or-later
// core: spectrum bytes of one channel from a Hann-windowed FFT (KissFFT).
//
// The window is the smallest power of two whose bins are at most 25 Hz apart
// (2048 samples at 44.1 and 48 kHz, about 45 ms), so every band holds at
// least one bin. A band's byte is the power of the bins whose centres fall in
// it, in decibels against a full-scale sine, mapped linearly from -66 dB
// (0) to -6 dB (255) and clamped: quiet passages sit low, a kick drum in
// the bass bands reaches the top, and the 10 to 20 dB swing of an ordinary
// beat moves a byte by 40 to 85, which the rings show plainly.
#pragma once

#include <kiss_fftr.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vortiga {

inline constexpr double kSpectrumFloorDb = -66.0;
inline constexpr double kSpectrumCeilingDb = -6.0;

struct SpectrumAnalyzer {
  std::size_t size = 0;  // samples in the window
  std::shared_ptr<std::remove_pointer_t<kiss_fftr_cfg>> fft;
  std::vector<float> window;
  double fullScalePower = 0;  // the power a full-scale sine puts in its band
  double floorPower = 0;      // kSpectrumFloorDb below that
  struct Bins {
    std::size_t first, end;  // end == first: the band lies above Nyquist
  };
  std::vector<Bins> bands;  // kSpectrumBands of them
  std::vector<float> windowed;
  std::vector<kiss_fft_cpx> bins;
};

// The smallest power of two, at least 512, whose bins at `rate` are at most 25 Hz apart.
std::size_t SpectrumWindowSize(std::int64_t rate);

SpectrumAnalyzer MakeSpectrumAnalyzer(std::int64_t rate);

// samples.size() == analyzer.size; writes kSpectrumBands bytes to out.
void AnalyzeSpectrum(SpectrumAnalyzer& analyzer, std::span<const float> samples, std::span<std::uint8_t> out);

}  // namespace vortiga
