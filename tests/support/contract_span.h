// SPDX-License-Identifier: GPL-2.0-or-later
// The words a host must provide for a frame of width x height at a pitch:
// pixel (x, y) is word y * pitch + x from `pixels`, and a pitch below the
// width, zero or negative is allowed, so rows may overlap or run backwards.
// The span runs from the lowest pixel word to the highest; everything in it
// that is no pixel (row padding) belongs to the host.
#pragma once

#include <cstdint>
#include <vector>

// Loops of the tests' own that a fuzzer need not trace: coverage belongs to
// the module, and tracing every word of a frame would cost most of the run.
#if defined(__clang__)
#define NOT_TRACED __attribute__((no_sanitize("coverage")))
#else
#define NOT_TRACED
#endif

struct ContractSpan {
  std::int64_t first = 0;  // index of the lowest pixel word, relative to `pixels`
  std::int64_t words = 0;  // 0 when the frame has no pixel

  static ContractSpan Of(std::int32_t width, std::int32_t height, std::int32_t pitch) {
    if (width <= 0 || height <= 0) return {};
    const std::int64_t lastRow = std::int64_t{height - 1} * pitch;
    const std::int64_t lo = lastRow < 0 ? lastRow : 0;
    const std::int64_t hi = (lastRow > 0 ? lastRow : 0) + width - 1;
    return {lo, hi - lo + 1};
  }
};

// One flag per word of the span: is it some pixel (x, y)? Rows are marked as
// intervals, so a tall frame costs its height plus its span, not width x height.
NOT_TRACED inline std::vector<std::uint8_t> PixelWords(std::int32_t width, std::int32_t height,
                                                       std::int32_t pitch) {
  const ContractSpan span = ContractSpan::Of(width, height, pitch);
  std::vector<std::int32_t> edges(std::size_t(span.words) + 1, 0);
  for (std::int64_t y = 0; y < height && span.words > 0; ++y) {
    const std::int64_t start = y * pitch - span.first;
    ++edges[std::size_t(start)];
    --edges[std::size_t(start + width)];
  }
  std::vector<std::uint8_t> pixel(std::size_t(span.words));
  std::int32_t open = 0;
  for (std::size_t i = 0; i < pixel.size(); ++i) {
    open += edges[i];
    pixel[i] = open > 0 ? 1 : 0;
  }
  return pixel;
}
