// SPDX-License-Identifier: GPL-2.0-or-later
// raster: the fast walk of Bresenham segments that rise from one row, drawn
// side by side (the reference walk, one line at a time, is
// line_shape_by_shape.h).
//
// The steep ones (y the major axis) plot one point per row; a fan of them is
// walked row by row from the start row upward, every line's point of a row
// before any point of the next row, so each row's words are reached once
// while in cache. The shallow ones run along their rows already and are
// walked one by one. Either way each line plots exactly the points of
// DrawLine, each once; only the moments differ, which is free wherever the
// lines' pixels see no other shape in between (the beams of one fan all OR
// one colour).
#pragma once

#include <cstdint>

#include "raster/clip.h"

// Up to 64 steep lines at a time: 1.5 KB of stack.
inline constexpr std::int32_t kFanLines = 64;

// Structure of arrays, so the step of every line in a row is one loop the
// compiler can vectorise.
struct SteepFan {
  std::int32_t count = 0;
  std::int32_t x[kFanLines];
  std::int32_t e[kFanLines];
  std::int32_t sx[kFanLines];
  std::int32_t twiceMajor[kFanLines];
  std::int32_t twiceMinorLessMajor[kFanLines];
  std::int32_t endRow[kFanLines];  // kept in increasing order: the next line to end is the last
};

// Whether DrawLine walks (x0, y0) -> (x1, y1), y1 <= y0, along y.
inline bool IsSteep(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  const std::int32_t dx = x1 - x0;
  return y0 - y1 > (dx > 0 ? dx : -dx);  // a tie goes to x
}

// Adds a steep rising line from row y0 (the fan's start row) to (x1, y1).
inline void AddSteepLine(SteepFan& fan, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  const std::int32_t dx = x1 - x0;
  const std::int32_t major = y0 - y1;
  const std::int32_t minor = dx > 0 ? dx : -dx;
  std::int32_t j = fan.count++;
  // Insertion keeps endRow increasing; the lines' order among themselves is free.
  for (; j > 0 && fan.endRow[j - 1] > y1; --j) {
    fan.x[j] = fan.x[j - 1];
    fan.e[j] = fan.e[j - 1];
    fan.sx[j] = fan.sx[j - 1];
    fan.twiceMajor[j] = fan.twiceMajor[j - 1];
    fan.twiceMinorLessMajor[j] = fan.twiceMinorLessMajor[j - 1];
    fan.endRow[j] = fan.endRow[j - 1];
  }
  fan.x[j] = x0;
  fan.e[j] = minor + minor - major;
  fan.sx[j] = dx > 0 ? 1 : -1;
  fan.twiceMajor[j] = major + major;
  fan.twiceMinorLessMajor[j] = minor + minor - major - major;
  fan.endRow[j] = y1;
}

// Draws every line of the fan, row y0 first, and empties it.
template <class PixelOp>
inline void DrawSteepFanSideBySide(const SurfaceClip& clip, SteepFan& fan, std::int32_t y0,
                                   std::uint32_t color) {
  std::int32_t live = fan.count;
  for (std::int32_t y = y0; live > 0; --y) {
    if (RowInside(clip, y)) {
      std::uint32_t* words = RowWords(clip, y);
      for (std::int32_t j = 0; j < live; ++j) {
        if (ColumnInside(clip, fan.x[j])) PixelOp::Apply(words[fan.x[j]], color);
      }
    }
    // e stays below 2 * major, so x moves at most once a step. A mask in
    // place of a branch that would often be mispredicted.
    for (std::int32_t j = 0; j < live; ++j) {
      const std::int32_t stays = fan.e[j] >> 31;  // all ones when e < 0 (C++20 shifts arithmetically)
      fan.x[j] += fan.sx[j] & ~stays;
      fan.e[j] += fan.twiceMinorLessMajor[j] + (fan.twiceMajor[j] & stays);
    }
    while (live > 0 && fan.endRow[live - 1] >= y) --live;
  }
  fan.count = 0;
}

// A shallow rising line (x the major axis), from its start to its end.
template <class PixelOp>
inline void DrawShallowRisingLineSideBySide(const SurfaceClip& clip, std::int32_t x0, std::int32_t y0,
                                            std::int32_t x1, std::int32_t y1, std::uint32_t color) {
  const std::int32_t dx = x1 - x0;
  const std::int32_t major = dx > 0 ? dx : -dx;
  const std::int32_t minor = y0 - y1;
  const std::int32_t sx = dx > 0 ? 1 : -1;
  const std::int32_t twiceMajor = major + major, twiceMinor = minor + minor;
  std::int32_t x = x0, y = y0, e = twiceMinor - major;
  std::uint32_t* words = RowInside(clip, y) ? RowWords(clip, y) : nullptr;
  for (std::int32_t remaining = major;; --remaining) {
    if (words != nullptr && ColumnInside(clip, x)) PixelOp::Apply(words[x], color);
    if (remaining == 0) return;
    if (e >= 0) {
      --y;
      e -= twiceMajor;
      words = RowInside(clip, y) ? RowWords(clip, y) : nullptr;
    }
    x += sx;
    e += twiceMinor;
  }
}
