# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks of the reference model against the module's own worked examples.

Every expected value below is worked out by hand from the module's
definition (point lists, pass tables, colour arithmetic), never taken from
the model's output.
"""

import os
import struct
import sys
import unittest
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vortiga_model as vm  # noqa: E402

XOR, OR, AND, SET = 0, 1, 2, 3

TRACE_1 = 0xFF77FF00
TRACE_2 = 0xFF00FFFE
BEAM_1 = 0x7F7F7F00
BEAM_2 = 0x7F007F7E
RING_A = 0xFF7FFF00
RING_B = 0xFF00FFFE


class RecordingBuffer(list):
    """A pixel buffer that remembers every word written, in order."""

    def __init__(self, words):
        super().__init__(words)
        self.writes = []

    def __setitem__(self, index, value):
        self.writes.append((index, value))
        super().__setitem__(index, value)


def make_snapshot(first=None, second=None, spectrum=None):
    """An AudioSnapshot of zero bytes with the given samples and bytes set."""
    data = bytearray(1296)
    for k, s in (first or {}).items():
        struct.pack_into("<h", data, 4 + 2 * k, s)
    for k, s in (second or {}).items():
        struct.pack_into("<h", data, 516 + 2 * k, s)
    for offset, value in (spectrum or {}).items():
        data[offset] = value
    return bytes(data)


def rings(a_radius=0, a_depth=0, b_radius=0, b_depth=0):
    return {1031: a_radius, 1040: a_depth, 1288: b_radius, 1295: b_depth}


def pixel(buf, pitch, x, y):
    return buf[y * pitch + x]


def column(buf, pitch, height, x):
    return [buf[y * pitch + x] for y in range(height)]


def eight(cx, cy, k, a):
    """The eight plots of one circle pass, in the module's order."""
    return [(cx + k, cy + a), (cx - k, cy + a), (cx - k, cy - a),
            (cx + k, cy - a), (cx + a, cy + k), (cx - a, cy + k),
            (cx - a, cy - k), (cx + a, cy - k)]


def patterned(n):
    # Distinct, non-trivial words so that any combination shows.
    return [(0x01010101 * (i % 251)) ^ 0x5A000000 for i in range(n)]


# ---------------------------------------------------------------------------
# Truncating division
# ---------------------------------------------------------------------------

class TruncatingDivisionTest(unittest.TestCase):
    def test_quotients_truncate_toward_zero(self):
        cases = [
            (-96000, 65536, -1),
            (96000, 65536, 1),
            (-7, 2, -3),
            (7, -2, -3),
            (-7, -2, 3),
            (-1, 2, 0),
            (5, 2, 2),
            (0, -3, 0),
            (-1275, 255, -5),
            (-1274, 255, -4),
        ]
        for a, b, q in cases:
            with self.subTest(a=a, b=b):
                self.assertEqual(vm.tdiv(a, b), q)


# ---------------------------------------------------------------------------
# Plot
# ---------------------------------------------------------------------------

class PlotTest(unittest.TestCase):
    P = 0x0F0F00FF
    C = 0x00FF0F0F

    def test_modes(self):
        cases = [
            (0, 0x0FF00FF0),
            (1, 0x0FFF0FFF),
            (2, 0x000F000F),
            (3, 0x00FF0F0F),
            (4, 0x00FF0F0F),
            (255, 0x00FF0F0F),
            (-1, 0x00FF0F0F),
            (-2 ** 31, 0x00FF0F0F),
            (2 ** 31 - 1, 0x00FF0F0F),
        ]
        for mode, expected in cases:
            with self.subTest(mode=mode):
                buf = [self.P] * 4
                vm.plot((buf, 2, 2, 2), 1, 1, self.C, mode)
                self.assertEqual(buf, [self.P, self.P, self.P, expected])

    def test_clipping(self):
        width, height, pitch = 3, 2, 5
        inside = [(0, 0), (2, 1), (width - 1, height - 1), (1, 0)]
        outside = [(width, 0), (0, height), (-1, 0), (0, -1), (-1, -1),
                   (width, height), (2 ** 31 - 1, 0), (0, -2 ** 31),
                   (3, 0), (4, 1)]
        for x, y in inside + outside:
            with self.subTest(x=x, y=y):
                buf = RecordingBuffer([0] * (pitch * height))
                vm.plot((buf, width, height, pitch), x, y, 0xABCDEF01, SET)
                if (x, y) in inside:
                    self.assertEqual(buf.writes, [(y * pitch + x, 0xABCDEF01)])
                else:
                    self.assertEqual(buf.writes, [])
                    self.assertEqual(buf, [0] * (pitch * height))

    def test_empty_surfaces_reject_every_point(self):
        for width, height in [(0, 4), (4, 0), (-1, 4), (4, -1), (-5, -5)]:
            with self.subTest(width=width, height=height):
                buf = RecordingBuffer([7] * 16)
                surface = (buf, width, height, 4)
                for x in range(-2, 6):
                    for y in range(-2, 6):
                        vm.plot(surface, x, y, 1, SET)
                vm.draw_line(surface, -3, -3, 8, 8, 1, XOR)
                vm.draw_circle(surface, 1, 1, 2, 1, OR)
                self.assertEqual(buf.writes, [])

    def test_pitch_padding_never_touched(self):
        width, height, pitch = 3, 3, 5
        buf = [0xEEEEEEEE] * (pitch * height)
        surface = (buf, width, height, pitch)
        for x in range(-1, pitch + 1):
            for y in range(-1, height + 1):
                vm.plot(surface, x, y, 0x12345678, SET)
        for y in range(height):
            with self.subTest(row=y):
                self.assertEqual(buf[y * pitch:y * pitch + width],
                                 [0x12345678] * width)
                self.assertEqual(buf[y * pitch + width:(y + 1) * pitch],
                                 [0xEEEEEEEE] * (pitch - width))

    def test_set_does_not_read_the_old_word(self):
        class NoReadBuffer(list):
            def __getitem__(self, index):
                raise AssertionError("Set read word %r" % (index,))
        for mode in (3, 4, -1, 255):
            with self.subTest(mode=mode):
                buf = NoReadBuffer([9, 9])
                vm.plot((buf, 2, 1, 2), 1, 0, 0x77, mode)
                self.assertEqual(list(buf), [9, 0x77])

    def test_repeated_plots(self):
        p, c = 0x13572468, 0x0F0F0F0F
        cases = [
            ([XOR, XOR], p),
            ([OR, OR], p | c),
            ([AND, AND], p & c),
            ([OR, XOR], p & ~c & 0xFFFFFFFF),
        ]
        for modes, expected in cases:
            with self.subTest(modes=modes):
                buf = [p]
                for mode in modes:
                    vm.plot((buf, 1, 1, 1), 0, 0, c, mode)
                self.assertEqual(buf, [expected])


# ---------------------------------------------------------------------------
# DrawLine
# ---------------------------------------------------------------------------

class LinePointsTest(unittest.TestCase):
    def test_worked_segments(self):
        cases = [
            ((4, 7, 4, 7), [(4, 7)]),
            ((-2, 9, -2, 9), [(-2, 9)]),
            ((0, 0, 3, 0), [(0, 0), (1, 0), (2, 0), (3, 0)]),
            ((3, 0, 0, 0), [(3, 0), (2, 0), (1, 0), (0, 0)]),
            ((0, 5, 0, 0), [(0, 5), (0, 4), (0, 3), (0, 2), (0, 1), (0, 0)]),
            ((0, 0, 3, 3), [(0, 0), (1, 1), (2, 2), (3, 3)]),
            ((0, 0, 5, 2), [(0, 0), (1, 0), (2, 1), (3, 1), (4, 2), (5, 2)]),
            ((0, 0, 1, 2), [(0, 0), (1, 1), (1, 2)]),
            ((1, 2, 0, 0), [(1, 2), (0, 1), (0, 0)]),
            # The direction-dependent pair: an exact half goes toward the end.
            ((0, 0, 2, 1), [(0, 0), (1, 1), (2, 1)]),
            ((2, 1, 0, 0), [(2, 1), (1, 0), (0, 0)]),
            # An index-0 beam runs straight up its edge column.
            ((0, 47, 0, 43), [(0, 47), (0, 46), (0, 45), (0, 44), (0, 43)]),
            ((9, 5, 9, 5), [(9, 5)]),
            # A beam in a 22x3 frame to trace point (10, 1), worked by hand:
            # x major, minor 1, the row changes at the exact half (k = 5).
            ((0, 2, 10, 1), [(0, 2), (1, 2), (2, 2), (3, 2), (4, 2), (5, 1),
                             (6, 1), (7, 1), (8, 1), (9, 1), (10, 1)]),
        ]
        for (x0, y0, x1, y1), expected in cases:
            with self.subTest(segment=(x0, y0, x1, y1)):
                self.assertEqual(vm.line_points(x0, y0, x1, y1), expected)

    def test_beam_in_frame_48_high(self):
        pts = vm.line_points(0, 47, 10, 25)
        self.assertEqual(len(pts), 23)
        self.assertEqual(pts[0], (0, 47))
        self.assertEqual(pts[-1], (10, 25))
        self.assertEqual([y for _, y in pts], list(range(47, 24, -1)))
        xs = [x for x, _ in pts]
        self.assertEqual(xs, sorted(xs))
        self.assertTrue(all(0 <= x <= 10 for x in xs))

    def test_closed_form_of_the_points(self):
        # P_k is k steps along the major axis, and
        # floor((2*k*minor + major) / (2*major)) steps along the minor one.
        for x0, y0 in [(0, 0), (3, -2)]:
            for dx in range(-7, 8):
                for dy in range(-7, 8):
                    x1, y1 = x0 + dx, y0 + dy
                    adx, ady = abs(dx), abs(dy)
                    y_major = ady > adx
                    major, minor = (ady, adx) if y_major else (adx, ady)
                    sx = 1 if dx > 0 else -1
                    sy = 1 if dy > 0 else -1
                    expected = []
                    for k in range(major + 1):
                        off = ((2 * k * minor + major) // (2 * major)
                               if major else 0)
                        if y_major:
                            expected.append((x0 + sx * off, y0 + sy * k))
                        else:
                            expected.append((x0 + sx * k, y0 + sy * off))
                    with self.subTest(segment=(x0, y0, x1, y1)):
                        pts = vm.line_points(x0, y0, x1, y1)
                        self.assertEqual(pts, expected)
                        self.assertEqual(pts[-1], (x1, y1))
                        self.assertEqual(len(set(pts)), len(pts))


class DrawLineTest(unittest.TestCase):
    def test_segment_partly_outside_narrow_surface(self):
        # Surface 2 wide, 1 high, with one padding word per row.
        buf = RecordingBuffer([0x10, 0x20, 0x30])
        vm.draw_line((buf, 2, 1, 3), -3, 0, 3, 0, 0x0F, XOR)
        self.assertEqual(sorted(i for i, _ in buf.writes), [0, 1])
        self.assertEqual(buf, [0x1F, 0x2F, 0x30])

    def test_xor_twice_restores(self):
        segments = [(0, 0, 7, 3), (7, 3, 0, 0), (-4, 9, 12, -3), (2, 2, 2, 2),
                    (5, -10, 5, 20), (0, 0, 7, 7)]
        for seg in segments:
            with self.subTest(segment=seg):
                before = patterned(8 * 8)
                buf = list(before)
                surface = (buf, 8, 8, 8)
                vm.draw_line(surface, *seg, 0x00FFFF00, XOR)
                self.assertNotEqual(buf, before)
                vm.draw_line(surface, *seg, 0x00FFFF00, XOR)
                self.assertEqual(buf, before)

    def test_plots_in_order_from_start_to_end(self):
        buf = RecordingBuffer([0] * 36)
        vm.draw_line((buf, 6, 6, 6), 0, 0, 5, 2, 1, OR)
        order = [(i % 6, i // 6) for i, _ in buf.writes]
        self.assertEqual(order, [(0, 0), (1, 0), (2, 1), (3, 1), (4, 2),
                                 (5, 2)])


# ---------------------------------------------------------------------------
# DrawCircle
# ---------------------------------------------------------------------------

class CirclePointsTest(unittest.TestCase):
    PASSES = {
        0: [(0, 0)],
        1: [(0, 1), (1, 1)],
        2: [(0, 2), (1, 2)],
        3: [(0, 3), (1, 3), (2, 3)],
        4: [(0, 4), (1, 4), (2, 4), (3, 3)],
        5: [(0, 5), (1, 5), (2, 5), (3, 4), (4, 4)],
        6: [(0, 6), (1, 6), (2, 6), (3, 5), (4, 5)],
        7: [(0, 7), (1, 7), (2, 7), (3, 7), (4, 6), (5, 5)],
        8: [(0, 8), (1, 8), (2, 8), (3, 8), (4, 7), (5, 7), (6, 6)],
        10: [(0, 10), (1, 10), (2, 10), (3, 10), (4, 9), (5, 9), (6, 8),
             (7, 8)],
    }

    def test_pass_table(self):
        for radius, passes in self.PASSES.items():
            with self.subTest(radius=radius):
                self.assertEqual(vm.circle_passes(radius), passes)
                expected = [p for k, a in passes for p in eight(5, -2, k, a)]
                self.assertEqual(vm.circle_points(5, -2, radius), expected)

    def test_radius_3_plots(self):
        expected = [(0, 3), (0, 3), (0, -3), (0, -3), (3, 0), (-3, 0),
                    (-3, 0), (3, 0),
                    (1, 3), (-1, 3), (-1, -3), (1, -3), (3, 1), (-3, 1),
                    (-3, -1), (3, -1),
                    (2, 3), (-2, 3), (-2, -3), (2, -3), (3, 2), (-3, 2),
                    (-3, -2), (3, -2)]
        self.assertEqual(vm.circle_points(0, 0, 3), expected)
        moved = [(x + 11, y - 4) for x, y in expected]
        self.assertEqual(vm.circle_points(11, -4, 3), moved)

    def test_pass_rule_for_many_radii(self):
        # Passes run k = 0, 1, ... while k <= a, where a is the largest
        # integer with a*(a-1) < radius^2 - k*(k-1).
        for radius in range(1, 121):
            expected = []
            k = 0
            while True:
                bound = radius * radius - k * (k - 1)
                if bound <= 0:
                    break  # no integer a has a*(a-1) < bound
                a = radius
                while a * (a - 1) >= bound:
                    a -= 1
                while (a + 1) * a < bound:
                    a += 1
                if k > a:
                    break
                expected.append((k, a))
                k += 1
            with self.subTest(radius=radius):
                self.assertEqual(vm.circle_passes(radius), expected)

    def test_pass_counts(self):
        for radius, n in [(10, 8), (100, 72), (0, 1), (-3, 1), (-100, 1)]:
            with self.subTest(radius=radius):
                self.assertEqual(len(vm.circle_passes(radius)), n)
                self.assertEqual(len(vm.circle_points(0, 0, radius)), 8 * n)

    def test_degenerate_radii(self):
        cases = [
            (0, Counter({(4, 4): 8})),
            (-3, Counter({(4, 7): 2, (4, 1): 2, (7, 4): 2, (1, 4): 2})),
            (-1, Counter({(4, 5): 2, (4, 3): 2, (5, 4): 2, (3, 4): 2})),
        ]
        for radius, expected in cases:
            with self.subTest(radius=radius):
                self.assertEqual(Counter(vm.circle_points(4, 4, radius)),
                                 expected)

    def test_concentric_circles_share_no_pixel(self):
        sets = {r: set(vm.circle_points(0, 0, r)) for r in range(0, 41)}
        for r1 in range(0, 41):
            for r2 in range(r1 + 1, 41):
                with self.subTest(r1=r1, r2=r2):
                    self.assertEqual(sets[r1] & sets[r2], set())


class DrawCircleTest(unittest.TestCase):
    C = 0x00FF00F0
    SIZE = 23
    CX = CY = 11

    def _changed(self, radius, mode):
        before = patterned(self.SIZE * self.SIZE)
        buf = list(before)
        vm.draw_circle((buf, self.SIZE, self.SIZE, self.SIZE),
                       self.CX, self.CY, radius, self.C, mode)
        changed = {}
        for i, (old, new) in enumerate(zip(before, buf)):
            if old != new:
                changed[(i % self.SIZE, i // self.SIZE)] = (old, new)
        return changed

    def _once_plotted(self, passes):
        # From the pass table: every pass except the k = 0 one and a k = a
        # one plots eight different pixels.
        pts = set()
        for k, a in passes:
            if k != 0 and k != a:
                pts.update(eight(self.CX, self.CY, k, a))
        return pts

    def test_changed_pixels(self):
        c = self.CX
        neighbours = {(c + dx, c + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)
                      if (dx, dy) != (0, 0)}
        cases = [
            (0, XOR, set()),
            (0, OR, {(c, c)}),
            (1, XOR, set()),
            (1, OR, neighbours),
            (2, XOR, {(c + 1, c + 2), (c - 1, c + 2), (c + 1, c - 2),
                      (c - 1, c - 2), (c + 2, c + 1), (c - 2, c + 1),
                      (c + 2, c - 1), (c - 2, c - 1)}),
            (-3, OR, {(c, c + 3), (c, c - 3), (c + 3, c), (c - 3, c)}),
            (-3, XOR, set()),
        ]
        # Xor rings of radius 4, 5, 7, 8 (last pass k = a) and 3, 6, 10 (not)
        # keep their axis points, and the former also their diagonals.
        for radius in (3, 4, 5, 6, 7, 8, 10):
            cases.append((radius, XOR,
                          self._once_plotted(CirclePointsTest.PASSES[radius])))
        for radius, mode, expected in cases:
            with self.subTest(radius=radius, mode=mode):
                changed = self._changed(radius, mode)
                self.assertEqual(set(changed), expected)
                for old, new in changed.values():
                    if mode == XOR:
                        self.assertEqual(new, old ^ self.C)
                    else:
                        self.assertEqual(new, old | self.C)

    def test_radius_1_or_leaves_centre(self):
        changed = self._changed(1, OR)
        self.assertNotIn((self.CX, self.CY), changed)
        self.assertEqual(len(changed), 8)

    def test_circle_entirely_outside_small_surface(self):
        buf = RecordingBuffer([0] * 9)
        vm.draw_circle((buf, 3, 3, 3), 0, 0, 5, 0xFFFFFFFF, SET)
        self.assertEqual(buf.writes, [])

    def test_xor_twice_restores(self):
        for cx, cy, radius in [(8, 8, 7), (0, 16, 9), (20, 3, 14), (8, 8, 0)]:
            with self.subTest(cx=cx, cy=cy, radius=radius):
                before = patterned(self.SIZE * self.SIZE)
                buf = list(before)
                surface = (buf, self.SIZE, self.SIZE, self.SIZE)
                vm.draw_circle(surface, cx, cy, radius, self.C, XOR)
                vm.draw_circle(surface, cx, cy, radius, self.C, XOR)
                self.assertEqual(buf, before)

    def test_plot_order_on_surface(self):
        buf = RecordingBuffer([0] * 49)
        vm.draw_circle((buf, 7, 7, 7), 3, 3, 3, 1, XOR)
        order = [(i % 7, i // 7) for i, _ in buf.writes]
        expected = [(x + 3, y + 3) for x, y in
                    [(0, 3), (0, 3), (0, -3), (0, -3), (3, 0), (-3, 0),
                     (-3, 0), (3, 0), (1, 3), (-1, 3), (-1, -3), (1, -3),
                     (3, 1), (-3, 1), (-3, -1), (3, -1), (2, 3), (-2, 3),
                     (-2, -3), (2, -3), (3, 2), (-3, 2), (-3, -2), (3, -2)]]
        self.assertEqual(order, expected)


# ---------------------------------------------------------------------------
# Frame: traces and beams
# ---------------------------------------------------------------------------

class FourByFourFrameTest(unittest.TestCase):
    def test_zero_frame_words_and_write_order(self):
        buf = RecordingBuffer([0] * 16)
        self.assertEqual(vm.draw_frame(buf, 4, 4, 4, make_snapshot()), 1)
        self.assertEqual(buf, [0, 0, 0, 0,
                               0, 0, 0, 0,
                               0xFF7FFF00, 0xFF77FF00, 0xFF00FFFE, 0xFF00FFFE,
                               0x7F7F7F00, 0, 0, 0x7F007F7E])
        order = [(i % 4, i // 4) for i, _ in buf.writes]
        self.assertEqual(order, [(0, 2), (0, 3), (0, 2), (1, 2), (3, 2),
                                 (3, 3), (3, 2), (2, 2)])

    def test_over_existing_content_and_padding(self):
        b, pad = 0x00000011, 0xDEADBEEF
        pitch = 7
        buf = []
        for _ in range(4):
            buf += [b] * 4 + [pad] * (pitch - 4)
        self.assertEqual(vm.draw_frame(buf, 4, 4, pitch, make_snapshot()), 1)
        rows = [buf[y * pitch:y * pitch + 4] for y in range(4)]
        self.assertEqual(rows, [
            [b, b, b, b],
            [b, b, b, b],
            [TRACE_1 | BEAM_1, TRACE_1, TRACE_2, TRACE_2],
            [b | BEAM_1, b, b, b | BEAM_2],
        ])
        for y in range(4):
            self.assertEqual(buf[y * pitch + 4:(y + 1) * pitch], [pad] * 3)


class TraceRowTest(unittest.TestCase):
    CASES = [
        # (height, sample, row)
        (480, -200, 241),
        (480, -1, 240),
        (480, 1, 240),
        (480, 0, 240),
        (480, 32767, 1),
        (480, -32768, 479),
        (2, 32767, 1),
        (2, -32768, 1),
        (2, 0, 1),
        (1, 32767, 0),
        (1, -32768, 0),
        (7, 32767, 0),
        (7, -32768, 6),
        (8, 32767, 1),
        (8, -32768, 7),
        (65536, 32767, 1),
        (65536, -32768, 65535),
        (65535, -32768, 65534),
    ]

    def test_rows_seen_in_frames(self):
        # A frame 2 wide has one index per channel: its trace pixel sits at
        # the top of its index-0 beam, which runs up the edge column.
        for height, s, row in self.CASES:
            with self.subTest(height=height, sample=s):
                buf = [0] * (2 * height)
                snap = make_snapshot(first={0: s}, second={0: s})
                vm.draw_frame(buf, 2, height, 2, snap)
                for x, top, below in [(0, TRACE_1 | BEAM_1, BEAM_1),
                                      (1, TRACE_2, BEAM_2)]:
                    col = column(buf, 2, height, x)
                    # Columns can be 65536 long; summarise instead of diffing.
                    self.assertEqual(Counter(col[:row]), Counter({0: row}))
                    self.assertEqual(col[row], top)
                    self.assertEqual(Counter(col[row + 1:]),
                                     Counter({below: height - 1 - row}))

    def test_rows_for_heights_of_zero_or_less(self):
        for height in (0, -1, -2, -480, -2 ** 31):
            for s in (-32768, -1, 0, 1, 32767):
                with self.subTest(height=height, sample=s):
                    self.assertEqual(vm.trace_row(s, height), 0)


class SampleIndexTest(unittest.TestCase):
    def test_sequences(self):
        cases = [
            (10, [0, 25, 51, 76, 102, 128, 153, 179, 204, 230]),
            (256, list(range(256))),
        ]
        for count, expected in cases:
            with self.subTest(count=count):
                self.assertEqual([vm.sample_index(i, count)
                                  for i in range(count)], expected)
        self.assertEqual([vm.sample_index(i, 320) for i in range(6)],
                         [0, 0, 1, 2, 3, 4])

    def test_last_index(self):
        for count, k in [(10, 230), (256, 255), (257, 255), (320, 255),
                         (1000, 255), (2 ** 23, 255), (1, 0)]:
            with self.subTest(count=count):
                self.assertEqual(vm.sample_index(count - 1, count), k)

    def test_samples_seen_in_frames(self):
        # Width 20, height 3: count 10, half 1.  A sample of 32767 lifts its
        # trace pixel to row 0; zero samples stay in row 1.
        ks = [0, 25, 51, 76, 102, 128, 153, 179, 204, 230]
        for i, k in enumerate(ks):
            for channel in ("first", "second"):
                for lifted, expect_col in [(k, i), (k + 1, None)]:
                    with self.subTest(i=i, channel=channel, sample=lifted):
                        snap = make_snapshot(**{channel: {lifted: 32767}})
                        buf = [0] * 60
                        vm.draw_frame(buf, 20, 3, 20, snap)
                        row0 = {x for x in range(20) if buf[x]}
                        if expect_col is None:
                            self.assertEqual(row0, set())
                        elif channel == "first":
                            self.assertEqual(row0, {expect_col})
                        else:
                            self.assertEqual(row0, {19 - expect_col})


class BeamTest(unittest.TestCase):
    def test_beam_counts(self):
        # With zero samples and height 10 the traces sit in row 5, so the
        # bottom corners are written only by beams, each exactly once.
        cases = [(64, 4), (320, 16), (2, 1), (3, 1), (20, 1), (21, 1),
                 (22, 2), (40, 2), (41, 2), (42, 3)]
        height = 10
        for width, n in cases:
            with self.subTest(width=width):
                buf = RecordingBuffer([0] * (width * height))
                vm.draw_frame(buf, width, height, width, make_snapshot())
                written = Counter(i for i, _ in buf.writes)
                self.assertEqual(written[(height - 1) * width], n)
                self.assertEqual(written[(height - 1) * width + width - 1], n)

    def test_beams_or_over_trace_pixels(self):
        # 64 x 100, zero samples: trace row 50, and every beam is y-major, so
        # it meets row 50 only at its own trace point.
        width, height = 64, 100
        buf = [0] * (width * height)
        vm.draw_frame(buf, width, height, width, make_snapshot())
        row = buf[50 * width:51 * width]
        for i in range(32):
            with self.subTest(i=i):
                want = TRACE_1 | BEAM_1 if i % 10 == 0 else TRACE_1
                self.assertEqual(row[i], want)
                self.assertEqual(row[width - 1 - i], TRACE_2)
        self.assertEqual(TRACE_1 | BEAM_1, 0xFF7FFF00)
        self.assertEqual(buf[99 * width], BEAM_1)
        self.assertEqual(buf[99 * width + width - 1], BEAM_2)

    def test_height_one_beams_run_along_row_zero(self):
        # Height 1: each beam covers i + 1 points of row 0; all of the first
        # half ends as trace OR beam up to the last beam's column.
        width = 30
        buf = RecordingBuffer([0] * width)
        vm.draw_frame(buf, width, 1, width, make_snapshot())
        self.assertEqual(buf[:11], [TRACE_1 | BEAM_1] * 11)
        self.assertEqual(buf[11:15], [TRACE_1] * 4)
        self.assertEqual(buf[15:], [TRACE_2] * 15)
        # Beams 0 and 10 of one channel: 1 + 11 points each, plus 15 traces.
        self.assertEqual(len(buf.writes), 2 * (15 + 1 + 11))

    def test_odd_and_even_widths(self):
        for width, height in [(5, 4), (7, 9), (6, 4), (8, 3)]:
            with self.subTest(width=width):
                buf = [0] * (width * height)
                vm.draw_frame(buf, width, height, width, make_snapshot())
                half = height // 2
                for x in range(width):
                    col = column(buf, width, height, x)
                    if width % 2 and x == width // 2:
                        self.assertEqual(col, [0] * height)
                    else:
                        self.assertNotEqual(col[half], 0)


class DegenerateFrameTest(unittest.TestCase):
    def test_nothing_drawn(self):
        snap = make_snapshot(first={k: 12345 for k in range(256)},
                             second={k: -999 for k in range(256)},
                             spectrum=rings(255, 255, 255, 255))
        cases = [(1, 10, 4), (0, 10, 4), (-1, 10, 4), (-2 ** 31, 10, 4),
                 (8, 0, 8), (8, -1, 8), (40, -30, 40), (40, -2 ** 31, 40),
                 (-7, -7, 3)]
        for width, height, pitch in cases:
            with self.subTest(width=width, height=height):
                n = max(height, 0) * pitch
                buf = RecordingBuffer([0xCAFEF00D] * n)
                self.assertEqual(vm.draw_frame(buf, width, height, pitch,
                                               snap), 1)
                self.assertEqual(buf.writes, [])
                self.assertEqual(list(buf), [0xCAFEF00D] * n)


# ---------------------------------------------------------------------------
# Rings
# ---------------------------------------------------------------------------

class RingPlanTest(unittest.TestCase):
    def test_groups(self):
        cases = [
            # (count, half, radius byte, depth byte, circles)
            (320, 240, 3, 255, []),
            (320, 240, 4, 0, [(3, OR)]),
            (320, 240, 128, 0, [(120, OR)]),
            (320, 240, 255, 0, [(240, OR)]),
            (320, 240, 128, 64, [(120, OR)] + [(r, XOR)
                                               for r in range(119, 112, -1)]),
            (20, 15, 255, 255, [(15, OR)] + [(r, XOR)
                                             for r in range(14, -1, -1)]),
            (320, 240, 4, 255, [(3, OR), (2, XOR), (1, XOR), (0, XOR)]),
            (3, 3, 255, 0, [(3, OR)]),
            (3, 3, 254, 255, []),
            (2, 100, 255, 255, []),
            (100, 2, 255, 255, []),
            (0, 0, 255, 255, []),
            (-5, 10, 255, 255, []),
            (-1000, -1000, 255, 255, []),
        ]
        for count, half, rb, db, expected in cases:
            with self.subTest(count=count, half=half, rb=rb, db=db):
                self.assertEqual(vm.ring_group_circles(count, half, rb, db),
                                 expected)

    def test_depth_bytes(self):
        cases = [(0, 0), (8, 0), (9, 1), (16, 1), (17, 2), (25, 2), (26, 3),
                 (64, 7), (84, 9), (85, 10), (127, 14), (128, 15), (169, 19),
                 (170, 20), (246, 28), (247, 29), (254, 29), (255, 30)]
        for byte, depth in cases:
            with self.subTest(byte=byte):
                circles = vm.ring_group_circles(320, 240, 255, byte)
                self.assertEqual(len(circles) - 1, depth)

    def test_depth_rule_for_every_byte(self):
        # depth >= n exactly when 2 * byte >= 17 * n.
        for byte in range(256):
            depth = len(vm.ring_group_circles(320, 240, 255, byte)) - 1
            for n in range(31):
                with self.subTest(byte=byte, n=n):
                    self.assertEqual(depth >= n, 2 * byte >= 17 * n)

    def test_smallest_radius_byte(self):
        cases = [(3, 255), (4, 192), (5, 153), (10, 77), (20, 39), (100, 8),
                 (192, 4), (200, 4), (254, 4), (255, 3), (300, 3), (382, 3),
                 (383, 2)]
        for reach, b in cases:
            with self.subTest(reach=reach):
                self.assertNotEqual(vm.ring_group_circles(reach, reach, b, 0),
                                    [])
                self.assertEqual(vm.ring_group_circles(reach, reach, b - 1, 0),
                                 [])
        for reach in (-3, 0, 1, 2):
            with self.subTest(reach=reach):
                self.assertEqual(vm.ring_group_circles(reach, reach, 255, 255),
                                 [])


class RingFrameTest(unittest.TestCase):
    def _frame(self, width, height, spectrum, fill=0):
        buf = RecordingBuffer([fill] * (width * height))
        vm.draw_frame(buf, width, height, width,
                      make_snapshot(spectrum=spectrum))
        return buf

    def test_640x480_thresholds(self):
        # (320, 243) is ring radius 3's lower axis point; traces and beams
        # leave it alone.
        cases = [
            (rings(a_radius=3), 0),
            (rings(a_radius=4), RING_A),
            (rings(b_radius=3), 0),
            (rings(b_radius=4), RING_B),
            (rings(a_radius=4, b_radius=4), RING_A | RING_B),
        ]
        for spectrum, want in cases:
            with self.subTest(spectrum=spectrum):
                buf = self._frame(640, 480, spectrum)
                self.assertEqual(pixel(buf, 640, 320, 243), want)

    def test_640x480_full_radius_skips_row_480(self):
        sentinel = 0x0BADF00D
        buf = [0] * (640 * 480) + [sentinel] * 640
        vm.draw_frame(buf, 640, 480, 640,
                      make_snapshot(spectrum=rings(a_radius=255)))
        self.assertEqual(pixel(buf, 640, 320, 0), RING_A)
        self.assertEqual(buf[640 * 480:], [sentinel] * 640)

    def test_6x6_needs_byte_255(self):
        cases = [(254, 0), (255, RING_A)]
        for byte, want in cases:
            with self.subTest(byte=byte):
                buf = self._frame(6, 6, rings(a_radius=byte, a_depth=255))
                self.assertEqual(pixel(buf, 6, 3, 0), want)
        plain = self._frame(6, 6, rings())
        self.assertEqual(list(self._frame(6, 6, rings(254, 255, 254, 255))),
                         list(plain))

    def test_small_frames_never_draw_rings(self):
        for width, height in [(5, 5), (5, 40), (40, 5), (6, 5), (5, 6)]:
            with self.subTest(width=width, height=height):
                plain = self._frame(width, height, rings())
                full = self._frame(width, height, rings(255, 255, 255, 255))
                self.assertEqual(list(full), list(plain))

    def test_40x30_groups(self):
        # Centre (20, 15); (20, 0) lies on the outer ring of radius 15,
        # (21, 29) on the Xor ring of radius 14 (pass k = 1, a = 14) and
        # (20, 29) is that ring's axis point.  Traces and beams leave all
        # three at 0 and put the second channel's trace colour on the centre.
        cases = [
            (rings(255, 255, 0, 0), RING_A, RING_A, 0),
            (rings(0, 0, 255, 255), RING_B, RING_B, 0),
            (rings(255, 255, 255, 255), RING_A | RING_B, RING_A ^ RING_B, 0),
            # Group B's Or ring of radius 14 comes after group A's Xor one;
            # the Or ring colours the axis point the Xor ring left alone.
            (rings(255, 255, 238, 0), RING_A, RING_A | RING_B, RING_B),
        ]
        for spectrum, outer_px, inner_px, axis_px in cases:
            with self.subTest(spectrum=spectrum):
                buf = self._frame(40, 30, spectrum)
                self.assertEqual(pixel(buf, 40, 20, 0), outer_px)
                self.assertEqual(pixel(buf, 40, 21, 29), inner_px)
                self.assertEqual(pixel(buf, 40, 20, 29), axis_px)
                self.assertEqual(pixel(buf, 40, 20, 15), TRACE_2)
        self.assertEqual(RING_A | RING_B, 0xFF7FFFFE)
        self.assertEqual(RING_A ^ RING_B, 0x007F00FE)

    def test_outer_ring_ors_existing_content(self):
        # Or-ring pixels end as old OR colour, untouched pixels keep old.
        fill = 0x00000001
        buf = self._frame(40, 30, rings(a_radius=255), fill=fill)
        self.assertEqual(pixel(buf, 40, 20, 0), fill | RING_A)
        self.assertEqual(pixel(buf, 40, 20, 1), fill)


if __name__ == "__main__":
    unittest.main()
