// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/fft_analyzer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "core/frequency_bands.h"
#include "core/host_snapshot.h"

namespace vortiga {

// Turns one window of samples into one byte per band. MakeSpectrumAnalyzer does the work that
// depends on the rate once: window size, Hann weights, reference power and each band's range of
// bins. AnalyzeSpectrum reuses it for window after window and overwrites the analyzer's windowed
// and bins buffers, so two calls must not share an analyzer at the same time.
std::size_t SpectrumWindowSize(std::int64_t rate) {
  // Division rounded up: bins 25 Hz apart at 44100 Hz need 1764 samples, which bit_ceil raises to
  // 2048.
  const auto needed = std::size_t((rate + std::int64_t(kLinearBandHz) - 1) / std::int64_t(kLinearBandHz));
  return std::max<std::size_t>(512, std::bit_ceil(needed));
}

SpectrumAnalyzer MakeSpectrumAnalyzer(std::int64_t rate) {
  SpectrumAnalyzer analyzer;
  const std::size_t n = SpectrumWindowSize(rate);
  analyzer.size = n;
  // Copies of an analyzer share this one configuration, which is freed with the last of them.
  analyzer.fft.reset(kiss_fftr_alloc(int(n), 0, nullptr, nullptr),
                     [](kiss_fftr_cfg cfg) { kiss_fftr_free(cfg); });
  analyzer.window.resize(n);
  double sumOfSquares = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n));  // periodic Hann
    analyzer.window[i] = float(w);
    sumOfSquares += w * w;
  }
  // Parseval: a unit sine's windowed power, summed over the positive bins.
  analyzer.fullScalePower = double(n) * sumOfSquares / 4;
  analyzer.floorPower = analyzer.fullScalePower * std::pow(10.0, kSpectrumFloorDb / 10);

  const double binHz = double(rate) / double(n);
  const std::size_t nyquistBin = n / 2;
  // Rounds up to the first bin at or above the edge: at 44100 Hz bins are 21.5 Hz apart, so 100 Hz
  // gives bin 5. The cap makes a band above Nyquist empty. A band's end and the next one's start
  // come from the same edge, so no bin between them is lost or counted twice.
  auto firstBinFrom = [&](double hz) { return std::min(nyquistBin + 1, std::size_t(std::ceil(hz / binHz))); };
  analyzer.bands.resize(kSpectrumBands);
  for (std::size_t b = 0; b < kSpectrumBands; ++b) {
    analyzer.bands[b] = {firstBinFrom(BandEdgeHz(b)), firstBinFrom(BandEdgeHz(b + 1))};
  }
  analyzer.windowed.resize(n);
  analyzer.bins.resize(nyquistBin + 1);
  return analyzer;
}

void AnalyzeSpectrum(SpectrumAnalyzer& analyzer, std::span<const float> samples,
                     std::span<std::uint8_t> out) {
  for (std::size_t i = 0; i < analyzer.size; ++i) analyzer.windowed[i] = samples[i] * analyzer.window[i];
  kiss_fftr(analyzer.fft.get(), analyzer.windowed.data(), analyzer.bins.data());
  constexpr double kScale = 255.0 / (kSpectrumCeilingDb - kSpectrumFloorDb);
  for (std::size_t b = 0; b < kSpectrumBands; ++b) {
    double power = 0;
    for (std::size_t k = analyzer.bands[b].first; k < analyzer.bands[b].end; ++k) {
      const double re = analyzer.bins[k].r, im = analyzer.bins[k].i;
      power += re * re + im * im;
    }
    // Silence and anything below the floor is 0, and so is the NaN a damaged
    // float file can hold; no log of zero is taken.
    if (!(power > analyzer.floorPower)) {
      out[b] = 0;
      continue;
    }
    const double db = 10 * std::log10(power / analyzer.fullScalePower);
    // The scale is 255 / 60 = 4.25 a decibel, so -26 dB lies 40 above the floor and gives 170.
    out[b] = std::uint8_t(std::lround(std::clamp((db - kSpectrumFloorDb) * kScale, 0.0, 255.0)));
  }
}

}  // namespace vortiga
