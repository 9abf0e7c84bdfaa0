// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "tests/support/frame_test_support.h"

namespace {

// Full-scale samples keep traces and beams on the edges and low rows; each
// test compares a frame with rings against the same frame without them.
TestSnapshot Waves() {
  TestSnapshot snapshot;
  for (int k = 0; k < 256; ++k) {
    snapshot.Sample(0, k, std::int16_t((k * 331) % 60000 - 30000))
        .Sample(1, k, std::int16_t((k * 173) % 50000 - 25000));
  }
  return snapshot;
}

struct RingFrames {
  TestFrame base, rings;
  int cx, cy;
  RingFrames(std::int32_t width, std::int32_t height, const TestSnapshot& withRings, std::int32_t pitch = -1)
      : base(width, height, pitch, 0x00102030),
        rings(width, height, pitch, 0x00102030),
        cx(width / 2),
        cy(height / 2) {
    TestSnapshot plain = withRings;
    plain.RingsA(0, 0).RingsB(0, 0);
    Draw(base, plain);
    Draw(rings, withRings);
  }
  // (cx + 1, cy - r) is plotted once by the ring of radius r >= 2 and by no other ring.
  std::uint32_t RingPoint(int r) { return rings.at(cx + 1, cy - r); }
  std::uint32_t BasePoint(int r) { return base.at(cx + 1, cy - r); }
};

TEST(Rings, OuterRadiusFollowsTheRadiusByteAndTheReach) {
  struct Case {
    std::int32_t width, height;
    std::uint8_t radiusByte;
    int outer;  // 0: no ring at all
  };
  const Case cases[] = {
      {640, 480, 3, 0},     {640, 480, 4, 3},  {640, 480, 128, 120}, {640, 480, 255, 240},
      {480, 640, 128, 120}, {40, 30, 255, 15}, {6, 6, 255, 3},       {6, 6, 254, 0},
      {5, 40, 255, 0},      {40, 5, 255, 0},   {5, 5, 255, 0},       {20, 20, 77, 3},
      {20, 20, 76, 0},      {10, 10, 153, 3},  {11, 10, 152, 0},     {40, 40, 39, 3},
  };
  for (const Case& c : cases) {
    for (int group = 0; group < 2; ++group) {
      TestSnapshot snapshot = Waves();
      group == 0 ? snapshot.RingsA(c.radiusByte, 0) : snapshot.RingsB(c.radiusByte, 0);
      RingFrames frames(c.width, c.height, snapshot);
      const std::uint32_t color = group == 0 ? kRingGroupAColor : kRingGroupBColor;
      SCOPED_TRACE(testing::Message()
                   << c.width << " x " << c.height << " byte " << int(c.radiusByte) << " group " << group);
      if (c.outer == 0) {
        EXPECT_EQ(frames.rings.words, frames.base.words);
        continue;
      }
      EXPECT_EQ(frames.RingPoint(c.outer), frames.BasePoint(c.outer) | color);
      // The Or ring's axis points are plotted twice and still just gain the colour.
      EXPECT_EQ(frames.rings.at(frames.cx - c.outer, frames.cy),
                frames.base.at(frames.cx - c.outer, frames.cy) | color);
      // Depth 0: the outer ring alone.
      for (int r = 2; r < c.outer; ++r) EXPECT_EQ(frames.RingPoint(r), frames.BasePoint(r)) << r;
      EXPECT_TRUE(frames.rings.GuardsIntact());
    }
  }
}

TEST(Rings, DepthPacksXorRingsInwardFromTheOuterRing) {
  struct Case {
    std::int32_t width, height;
    std::uint8_t radiusByte, depthByte;
    int outer, innermost;  // innermost Xor ring radius; outer when there is none
  };
  const Case cases[] = {
      {640, 480, 128, 64, 120, 113},   // depth 7
      {640, 480, 128, 8, 120, 120},    // depth 0
      {640, 480, 128, 9, 120, 119},    // depth 1
      {640, 480, 255, 255, 240, 210},  // depth 30
      {640, 480, 128, 247, 120, 91},   // depth 29
      {40, 30, 255, 255, 15, 0},       // depth 30 reaches the centre
      {6, 6, 255, 255, 3, 0},
  };
  for (const Case& c : cases) {
    TestSnapshot snapshot = Waves();
    snapshot.RingsA(c.radiusByte, c.depthByte);
    RingFrames frames(c.width, c.height, snapshot);
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " bytes " << int(c.radiusByte) << "/"
                                    << int(c.depthByte));
    EXPECT_EQ(frames.RingPoint(c.outer), frames.BasePoint(c.outer) | kRingGroupAColor);
    for (int r = 2; r < c.outer; ++r) {
      const bool inner = r >= c.innermost;
      EXPECT_EQ(frames.RingPoint(r), inner ? frames.BasePoint(r) ^ kRingGroupAColor : frames.BasePoint(r))
          << r;
      // Axis points of an Xor ring are plotted twice and cancel.
      EXPECT_EQ(frames.rings.at(frames.cx + r, frames.cy), frames.base.at(frames.cx + r, frames.cy)) << r;
    }
    EXPECT_EQ(frames.rings.at(frames.cx, frames.cy), frames.base.at(frames.cx, frames.cy))
        << "the centre never changes";
    // Radius 1 and 0 Xor rings change nothing: the centre's neighbours stay.
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        EXPECT_EQ(frames.rings.at(frames.cx + dx, frames.cy + dy),
                  frames.base.at(frames.cx + dx, frames.cy + dy));
      }
    }
  }
}

TEST(Rings, GroupsAreDecidedAndDrawnIndependently) {
  TestSnapshot onlyA = Waves(), onlyB = Waves(), both = Waves();
  onlyA.RingsA(200, 100);
  onlyB.RingsB(100, 200);
  both.RingsA(200, 100).RingsB(100, 200);
  RingFrames a(320, 200, onlyA), b(320, 200, onlyB), ab(320, 200, both);
  // Group A at radius 78 and deeper, group B at radius 39 and deeper: different radii, so
  // each pixel of `ab` differs from the base only as A or B alone made it differ.
  for (std::size_t i = 0; i < ab.rings.words.size(); ++i) {
    const std::uint32_t base = ab.base.words[i];
    EXPECT_EQ(ab.rings.words[i], a.rings.words[i] ^ b.rings.words[i] ^ base) << i;
  }
  EXPECT_NE(a.rings.words, a.base.words);
  EXPECT_NE(b.rings.words, b.base.words);
}

TEST(Rings, EqualBytesInBothGroupsCombineTheirColours) {
  TestSnapshot snapshot = Waves();
  snapshot.RingsA(255, 90).RingsB(255, 90);  // outer 100, depth 10
  RingFrames frames(200, 400, snapshot);
  EXPECT_EQ(frames.RingPoint(100), frames.BasePoint(100) | kRingGroupAColor | kRingGroupBColor);
  for (int r = 90; r < 100; ++r) {
    EXPECT_EQ(frames.RingPoint(r), frames.BasePoint(r) ^ kRingGroupAColor ^ kRingGroupBColor) << r;
  }
  EXPECT_EQ(frames.RingPoint(89), frames.BasePoint(89));
}

TEST(Rings, PointsOnColumnWidthOrRowHeightAreSkipped) {
  // 640 x 480 at full radius: (320, 0) is drawn and (320, 480) lies past the last row.
  TestSnapshot tall = Waves();
  tall.RingsA(255, 0);
  RingFrames rows(640, 480, tall);
  EXPECT_EQ(rows.rings.at(320, 0), rows.base.at(320, 0) | kRingGroupAColor);
  EXPECT_TRUE(rows.rings.GuardsIntact());

  // Width 40 (reach 20 = count): the ring touches column 0 and column 40, which is padding here.
  TestSnapshot wide = Waves();
  wide.RingsB(255, 0);
  RingFrames columns(40, 60, wide, 44);
  EXPECT_EQ(columns.rings.at(0, 30), columns.base.at(0, 30) | kRingGroupBColor);
  for (int y = 0; y < 60; ++y) {
    for (int x = 40; x < 44; ++x) EXPECT_EQ(columns.rings.at(x, y), 0x00102030u) << x << "," << y;
  }
}

}  // namespace
