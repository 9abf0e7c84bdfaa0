// SPDX-License-Identifier: GPL-2.0-or-later
// bench: the frame written the way its algorithms read, step by step, as the
// baseline that the module's DrawFrame is timed and checked against.
//
// Nothing here is tuned: one general Plot with its four comparisons, its
// y * pitch + x and its switch on the mode for every point; the sample index
// as (i * 256) / count and the beam test as i % 10 at every index; every
// value a signed 32-bit integer. Exact for widths up to 16,777,216, heights
// up to 65,536 and indices that fit in 32 bits; beyond that its arithmetic
// overflows, so callers stay inside. Every word operation goes to a Sink,
// which either applies it to memory or records it.
#pragma once

#include <cstdint>
#include <vector>

#include "module/audio_snapshot.h"

namespace direct {

// Applies each operation to the buffer.
struct MemorySink {
  std::uint32_t* pixels;
  void Apply(std::int32_t index, std::uint32_t color, std::int32_t mode) const {
    std::uint32_t& word = pixels[index];
    switch (mode) {
      case 0:
        word ^= color;
        break;
      case 1:
        word |= color;
        break;
      case 2:
        word &= color;
        break;
      default:
        word = color;
        break;
    }
  }
};

// One word operation of a frame, in the order the frame performs them.
struct WordOp {
  std::int32_t index;
  std::uint32_t color;
  std::int32_t mode;
};

// Keeps the operations instead of performing them.
struct RecordingSink {
  std::vector<WordOp>* ops;
  void Apply(std::int32_t index, std::uint32_t color, std::int32_t mode) const {
    ops->push_back({index, color, mode});
  }
};

template <class Sink>
struct Surface {
  Sink sink;
  std::int32_t width;
  std::int32_t height;
  std::int32_t pitch;

  void Plot(std::int32_t x, std::int32_t y, std::uint32_t color, std::int32_t mode) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const std::int32_t i = y * pitch + x;
    sink.Apply(i, color, mode);
  }

  void DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t color,
                std::int32_t mode) {
    const std::int32_t dx = x1 - x0;
    const std::int32_t dy = y1 - y0;
    const std::int32_t adx = dx > 0 ? dx : -dx;
    const std::int32_t ady = dy > 0 ? dy : -dy;
    const std::int32_t sx = dx > 0 ? 1 : -1;
    const std::int32_t sy = dy > 0 ? 1 : -1;
    const bool yMajor = ady > adx;
    const std::int32_t major = yMajor ? ady : adx;
    const std::int32_t minor = yMajor ? adx : ady;
    std::int32_t majorPos = yMajor ? y0 : x0;
    std::int32_t minorPos = yMajor ? x0 : y0;
    const std::int32_t majorStep = yMajor ? sy : sx;
    const std::int32_t minorStep = yMajor ? sx : sy;
    std::int32_t e = 2 * minor - major;
    for (std::int32_t remaining = major; remaining > 0; --remaining) {
      if (yMajor) {
        Plot(minorPos, majorPos, color, mode);
      } else {
        Plot(majorPos, minorPos, color, mode);
      }
      while (e >= 0) {
        minorPos += minorStep;
        e -= 2 * major;
      }
      majorPos += majorStep;
      e += 2 * minor;
    }
    Plot(x1, y1, color, mode);
  }

  void DrawCircle(std::int32_t cx, std::int32_t cy, std::int32_t radius, std::uint32_t color,
                  std::int32_t mode) {
    std::int32_t a = radius;
    std::int32_t k = 0;
    std::int32_t d = -radius;
    do {
      Plot(cx + k, cy + a, color, mode);
      Plot(cx - k, cy + a, color, mode);
      Plot(cx - k, cy - a, color, mode);
      Plot(cx + k, cy - a, color, mode);
      Plot(cx + a, cy + k, color, mode);
      Plot(cx - a, cy + k, color, mode);
      Plot(cx - a, cy - k, color, mode);
      Plot(cx + a, cy - k, color, mode);
      d = d + 2 * k;
      k = k + 1;
      if (d >= 0) {
        a = a - 1;
        d = d - 2 * a;
      }
    } while (k <= a);
  }
};

struct Channel {
  const std::int16_t* samples;
  bool mirrored;
  std::uint32_t traceColor;
  std::uint32_t beamColor;
};

template <class Sink>
void TraceLoop(Surface<Sink>& surface, const Channel& channel) {
  const std::int32_t width = surface.width;
  const std::int32_t height = surface.height;
  const std::int32_t count = width / 2;
  const std::int32_t half = height / 2;
  const std::int32_t last = height - 1;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t k = (i * 256) / count;
    const std::int32_t s = channel.samples[k];
    std::int32_t row = half - (s * height) / 65536;
    if ((row < last ? row : last) < 0) {
      row = 0;
    } else if (row >= last) {
      row = last;
    }
    const std::int32_t x = channel.mirrored ? width - 1 - i : i;
    if (0 <= x && x < width && 0 <= row && row < height) {
      surface.sink.Apply(row * surface.pitch + x, channel.traceColor, 3);
    }
    if (i % 10 == 0) {
      const std::int32_t cornerX = channel.mirrored ? width - 1 : 0;
      surface.DrawLine(cornerX, height - 1, x, row, channel.beamColor, 1);
    }
  }
}

template <class Sink>
void RingGroup(Surface<Sink>& surface, std::int32_t count, std::int32_t half, std::uint8_t radiusByte,
               const std::uint8_t& depthByte, std::uint32_t color) {
  const std::int32_t reach = count < half ? count : half;
  const std::int32_t outer = (radiusByte * reach) / 255;
  if (outer <= 2) return;
  const std::int32_t depth = (depthByte * 30) / 255;
  surface.DrawCircle(count, half, outer, color, 1);
  for (std::int32_t l = 1; l <= (depth < outer ? depth : outer); ++l) {
    surface.DrawCircle(count, half, outer - l, color, 0);
  }
}

template <class Sink>
std::int32_t DrawFrame(Sink sink, std::int32_t width, std::int32_t height, std::int32_t pitch,
                       const AudioSnapshot* snapshot) {
  Surface<Sink> surface{sink, width, height, pitch};
  const std::int32_t count = width / 2;
  const std::int32_t half = height / 2;
  TraceLoop(surface, {snapshot->waveform[0], false, 0xFF77FF00, 0x7F7F7F00});
  TraceLoop(surface, {snapshot->waveform[1], true, 0xFF00FFFE, 0x7F007F7E});
  RingGroup(surface, count, half, snapshot->spectrum[3], snapshot->spectrum[12], 0xFF7FFF00);
  RingGroup(surface, count, half, snapshot->spectrum[260], snapshot->spectrum[267], 0xFF00FFFE);
  return 1;
}

}  // namespace direct
