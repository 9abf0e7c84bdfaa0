// SPDX-License-Identifier: GPL-2.0-or-later
// Where the picture goes in the widget: the largest rectangle of its aspect
// ratio, centred, never empty.
#include "audacious/picture_fit.h"

#include <gtest/gtest.h>

using namespace vortiga;

namespace {

TEST(PictureFit, TheLargestRectangleOfThePicturesAspectCentred) {
  struct Case {
    const char* what;
    FrameSize picture, widget;
    // Initialised in the order x, y, width, height, with x and y measured from the widget's
    // corner.
    FitRect fit;
  };
  // Fractions are dropped: 1920 x 1080 in 200 x 100 takes the full height, so the width is 100 *
  // 1920 / 1080 = 177.8, cut to 177, and x is (200 - 177) / 2 = 11.5, cut to 11.
  const Case cases[] = {
      {"the same size", {320, 240}, {320, 240}, {0, 0, 320, 240}},
      {"twice as large", {320, 240}, {640, 480}, {0, 0, 640, 480}},
      {"wider: black on either side", {320, 240}, {640, 300}, {120, 0, 400, 300}},
      {"taller: black above and below", {320, 240}, {300, 600}, {0, 187, 300, 225}},
      {"an odd margin: the extra pixel after the picture", {4, 3}, {5, 3}, {0, 0, 4, 3}},
      {"smaller than the picture", {1920, 1080}, {200, 100}, {11, 0, 177, 100}},
      {"a sliver keeps one pixel", {3840, 2}, {10, 400}, {0, 199, 10, 1}},
      {"an empty widget is one pixel", {640, 480}, {0, 0}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    const FitRect fit = FitPicture(c.picture, c.widget);
    // EXPECT lets the remaining fields and cases run after a mismatch, and the streamed text tells
    // which case failed.
    EXPECT_EQ(fit.x, c.fit.x) << c.what;
    EXPECT_EQ(fit.y, c.fit.y) << c.what;
    EXPECT_EQ(fit.width, c.fit.width) << c.what;
    EXPECT_EQ(fit.height, c.fit.height) << c.what;
  }
}

}  // namespace
