# SPDX-License-Identifier: GPL-2.0-or-later
"""Reference model of Vortiga's frame drawing, in plain Python.

This is a deliberately direct transcription of the module's drawing
algorithms, meant as an oracle for the native implementation.  Python
integers never overflow; for every size the module is meant to handle
(width up to 16,777,216, height up to 65,536) the signed 32-bit arithmetic
of the module never overflows either, so exact integers give the same
results there, and beyond that range exact integers are the intended
behaviour anyway (no wraparound, no sample index outside 0..255, no pixel
outside the surface).

Pixels are unsigned 32-bit words held in a Python list that the drawing
functions modify in place.
"""

import struct
from collections import namedtuple

# ---------------------------------------------------------------------------
# Constants of the module
# ---------------------------------------------------------------------------

MODE_XOR = 0
MODE_OR = 1
MODE_AND = 2
MODE_SET = 3  # 3 and every value other than 0, 1 and 2

WORD_MASK = 0xFFFFFFFF

TRACE_COLOR_FIRST = 0xFF77FF00
TRACE_COLOR_SECOND = 0xFF00FFFE
BEAM_COLOR_FIRST = 0x7F7F7F00
BEAM_COLOR_SECOND = 0x7F007F7E
RING_COLOR_A = 0xFF7FFF00
RING_COLOR_B = 0xFF00FFFE

WAVEFORM_FIRST_OFFSET = 4
WAVEFORM_SECOND_OFFSET = 516
SAMPLES_PER_CHANNEL = 256

RING_A_RADIUS_BYTE = 1031
RING_A_DEPTH_BYTE = 1040
RING_B_RADIUS_BYTE = 1288
RING_B_DEPTH_BYTE = 1295

SNAPSHOT_MIN_SIZE = 1296

BEAM_EVERY = 10
MAX_DEPTH = 30
SMALLEST_OUTER = 3

Surface = namedtuple("Surface", "buf width height pitch")


# ---------------------------------------------------------------------------
# Arithmetic helpers
# ---------------------------------------------------------------------------

def tdiv(a, b):
    """Integer division truncating toward zero.

    Python's // floors, while the module truncates toward zero; the two
    differ whenever the quotient is negative and inexact (-96000 / 65536
    must be -1, not -2).
    """
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


# ---------------------------------------------------------------------------
# Surface and Plot
# ---------------------------------------------------------------------------

def _as_surface(surface):
    # Any 4-tuple (buf, width, height, pitch) will do.
    buf, width, height, pitch = surface
    return buf, width, height, pitch


def _inside(x, y, width, height):
    # The one clipping rule: applied to every single point, nothing larger.
    return 0 <= x < width and 0 <= y < height


def _word_index(buf, x, y, pitch):
    index = y * pitch + x
    # The host promises a buffer that covers every drawable pixel.  A Python
    # list would silently wrap a negative index, so a broken promise is made
    # loud here instead of landing on some unrelated word.
    if index < 0 or index >= len(buf):
        raise IndexError(
            "pixel (%d, %d) with pitch %d is word %d, outside a buffer of %d words"
            % (x, y, pitch, index, len(buf)))
    return index


def _combine(old, color, mode):
    if mode == MODE_XOR:
        return old ^ color
    if mode == MODE_OR:
        return old | color
    if mode == MODE_AND:
        return old & color
    return color


def plot(surface, x, y, color, mode):
    """Combine `color` into pixel (x, y) under `mode`, if the point is inside."""
    buf, width, height, pitch = _as_surface(surface)
    if not _inside(x, y, width, height):
        return
    index = _word_index(buf, x, y, pitch)
    color &= WORD_MASK
    if mode in (MODE_XOR, MODE_OR, MODE_AND):
        buf[index] = _combine(buf[index], color, mode)
    else:
        # Set does not read the old word.
        buf[index] = color


def _store(surface, x, y, color):
    # Trace pixels are plain stores; they follow the same test and index as
    # plot() does with Set.
    buf, width, height, pitch = _as_surface(surface)
    if not _inside(x, y, width, height):
        return
    buf[_word_index(buf, x, y, pitch)] = color & WORD_MASK


def _surface_rejects_everything(surface):
    _, width, height, _ = _as_surface(surface)
    return width <= 0 or height <= 0


# ---------------------------------------------------------------------------
# DrawLine
# ---------------------------------------------------------------------------

def _walk_line(x0, y0, x1, y1):
    """Yield the points DrawLine plots, in order (Bresenham, doubled error)."""
    dx = x1 - x0
    dy = y1 - y0
    adx = dx if dx > 0 else -dx
    ady = dy if dy > 0 else -dy
    # A zero delta gets the step -1; it is never taken.
    sx = 1 if dx > 0 else -1
    sy = 1 if dy > 0 else -1

    y_major = ady > adx  # a tie goes to x
    if y_major:
        major, minor = ady, adx
        major_coord, major_step = y0, sy
        minor_coord, minor_step = x0, sx
    else:
        major, minor = adx, ady
        major_coord, major_step = x0, sx
        minor_coord, minor_step = y0, sy

    e = 2 * minor - major
    remaining = major
    while remaining > 0:
        if y_major:
            yield (minor_coord, major_coord)
        else:
            yield (major_coord, minor_coord)
        while e >= 0:
            minor_coord += minor_step
            e -= 2 * major
        major_coord += major_step
        e += 2 * minor
        remaining -= 1

    # The loop never plots the end point; it is plotted on its own.
    yield (x1, y1)


def line_points(x0, y0, x1, y1):
    """The ordered list of points DrawLine plots for this segment."""
    return list(_walk_line(x0, y0, x1, y1))


def draw_line(surface, x0, y0, x1, y1, color, mode):
    # Every point would be clipped away, so walking them could change
    # nothing; skipping the walk only matters for the huge segments that
    # frames of height <= 0 produce.
    if _surface_rejects_everything(surface):
        return
    for x, y in _walk_line(x0, y0, x1, y1):
        plot(surface, x, y, color, mode)


# ---------------------------------------------------------------------------
# DrawCircle
# ---------------------------------------------------------------------------

def _walk_circle_passes(radius):
    """Yield (k, a) for every pass of a circle of this radius."""
    a = radius
    k = 0
    d = -radius
    while True:
        yield (k, a)
        d += 2 * k  # with k as it was during the pass
        k += 1
        if d >= 0:
            a -= 1
            d -= 2 * a  # with the new a
        # The test comes after the pass, so one pass is always made.
        if not k <= a:
            return


def circle_passes(radius):
    """The ordered list of (k, a) passes DrawCircle makes."""
    return list(_walk_circle_passes(radius))


def _walk_circle(cx, cy, radius):
    for k, a in _walk_circle_passes(radius):
        # Eight symmetric plots per pass; repeats are kept on purpose.
        yield (cx + k, cy + a)
        yield (cx - k, cy + a)
        yield (cx - k, cy - a)
        yield (cx + k, cy - a)
        yield (cx + a, cy + k)
        yield (cx - a, cy + k)
        yield (cx - a, cy - k)
        yield (cx + a, cy - k)


def circle_points(cx, cy, radius):
    """The ordered list of points DrawCircle plots, repeats included."""
    return list(_walk_circle(cx, cy, radius))


def draw_circle(surface, cx, cy, radius, color, mode):
    if _surface_rejects_everything(surface):
        return
    for x, y in _walk_circle(cx, cy, radius):
        plot(surface, x, y, color, mode)


# ---------------------------------------------------------------------------
# Frame: traces, beams, rings
# ---------------------------------------------------------------------------

def sample_index(i, count):
    """Waveform sample used by loop index i (0 <= i < count)."""
    return tdiv(i * 256, count)


def read_sample(snapshot, channel_offset, k):
    # Signed 16-bit, little-endian, taken with its sign.
    (value,) = struct.unpack_from("<h", snapshot, channel_offset + 2 * k)
    return value


def trace_row(sample, height):
    """Row of a trace pixel for this sample, clamped as the module clamps it."""
    half = tdiv(height, 2)
    last = height - 1
    row = half - tdiv(sample * height, 65536)
    if min(row, last) < 0:
        # Also covers height <= 0, where last is negative.
        row = 0
    elif row >= last:
        row = last
    return row


def _trace_loop(surface, snapshot, channel_offset, second, trace_color,
                beam_color):
    _, width, height, _ = _as_surface(surface)
    count = tdiv(width, 2)
    last = height - 1
    corner_x = width - 1 if second else 0
    for i in range(count):  # nothing when count <= 0
        k = sample_index(i, count)
        s = read_sample(snapshot, channel_offset, k)
        row = trace_row(s, height)
        x = width - 1 - i if second else i
        # Stored first: the beam ending here must OR over the trace colour.
        _store(surface, x, row, trace_color)
        # The beam test is on the loop index, not on the column.
        if i % BEAM_EVERY == 0:
            draw_line(surface, corner_x, last, x, row, beam_color, MODE_OR)


def ring_group_circles(count, half, radius_byte, depth_byte):
    """The (radius, mode) list of one ring group's DrawCircle calls, in order."""
    reach = count if count < half else half
    outer = tdiv(radius_byte * reach, 255)
    if outer < SMALLEST_OUTER:
        return []
    depth = tdiv(depth_byte * MAX_DEPTH, 255)
    circles = [(outer, MODE_OR)]
    for l in range(1, min(depth, outer) + 1):
        circles.append((outer - l, MODE_XOR))
    return circles


def _ring_group(surface, count, half, snapshot, radius_offset, depth_offset,
                color):
    circles = ring_group_circles(count, half, snapshot[radius_offset],
                                 snapshot[depth_offset])
    for radius, mode in circles:
        draw_circle(surface, count, half, radius, color, mode)


def draw_frame(buf, width, height, pitch, snapshot):
    """Draw one frame over whatever `buf` holds; returns 1 like the module."""
    if len(snapshot) < SNAPSHOT_MIN_SIZE:
        raise ValueError("an AudioSnapshot holds at least %d bytes"
                         % SNAPSHOT_MIN_SIZE)
    surface = Surface(buf, width, height, pitch)
    count = tdiv(width, 2)
    half = tdiv(height, 2)

    # The phase order is fixed and decides every final pixel value.
    _trace_loop(surface, snapshot, WAVEFORM_FIRST_OFFSET, False,
                TRACE_COLOR_FIRST, BEAM_COLOR_FIRST)
    _trace_loop(surface, snapshot, WAVEFORM_SECOND_OFFSET, True,
                TRACE_COLOR_SECOND, BEAM_COLOR_SECOND)
    _ring_group(surface, count, half, snapshot,
                RING_A_RADIUS_BYTE, RING_A_DEPTH_BYTE, RING_COLOR_A)
    _ring_group(surface, count, half, snapshot,
                RING_B_RADIUS_BYTE, RING_B_DEPTH_BYTE, RING_COLOR_B)
    return 1
