// SPDX-License-Identifier: GPL-2.0-or-later
// visualizer: the frame with its shapes drawn side by side, so that the
// words a frame touches are reached while they are in cache, instead of
// once per shape.
//
// The order of operations changes only where no pixel can tell: each pixel
// still receives exactly the operations of the frame drawn shape by shape,
// in the same order. All trace pixels come first: a beam only crosses
// columns whose trace pixels its channel has stored already. Then the beams,
// row by row from the corners up: those of one channel all OR one colour,
// and the two fans share no pixel. Then the rings, a few passes of every
// ring at a time, group A's before group B's: a group's circles have distinct
// radii and share no pixel, a circle's repeated point gets the same operation
// twice, and the ring of either group with a given radius reaches a pixel in
// the same pass, so every pixel still sees A's operation before B's.
#pragma once

#include "raster/surface.h"
#include "visualizer/frame_parts.h"

// Whether drawing side by side is exact and its arithmetic fits in 32 bits:
// a width up to 2^24, a height up to 2^16, and rows that do not overlap in
// memory (|pitch| >= width or a single row), since where two pixels share a
// word the order across pixels matters too. Needs width >= 2 and height >= 1.
bool CanDrawSideBySide(const Surface& surface);

void DrawFrameSideBySide(Surface& surface, const FrameParts& frame);
