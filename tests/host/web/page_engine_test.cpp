// SPDX-License-Identifier: GPL-2.0-or-later
// The page's engine, built natively: what a browser's 16-bit samples become,
// a piece that does not follow the last restarting the stream, a paused page
// staying bounded, and a frame drawn from the pieces being the frame of the
// same samples pushed whole.
#include "host/web/page_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/frame_stream.h"

using namespace vortiga;

namespace {

constexpr std::int64_t kRate = 48000;

// What Chromium and Firefox make of a 16-bit sample v.
float Chromium(int v) { return v > 0 ? float(v) * (1.0f / 32767.0f) : float(v) / 32768.0f; }
float Firefox(int v) { return v > 0 ? float(double(v) / 32767.0) : float(v) / 32768.0f; }

TEST(PageEngine, SixteenBitSamplesComeBackToTheToolsScale) {
  for (const int v : {1, 2, 3, 100, 12345, 16384, 32766, 32767}) {
    EXPECT_EQ(ToToolScale(Chromium(v)), float(v) / 32768.0f) << v;
    EXPECT_EQ(ToToolScale(Firefox(v)), float(v) / 32768.0f) << v;
  }
  // Negative samples, zero and floats of no 16-bit origin pass unchanged.
  for (const float f : {-1.0f, -0.5f, 0.0f, 0.1234567f, 1.5f, 1.0f / 3.0f}) {
    if (f == float(std::nearbyint(double(f) * 32767.0) / 32767.0)) continue;  // happens to be one
    EXPECT_EQ(ToToolScale(f), f) << f;
  }
  EXPECT_TRUE(std::isnan(ToToolScale(std::nanf(""))));
}

std::vector<float> Tone(std::int64_t frames, std::int64_t from) {
  std::vector<float> left(std::size_t(frames), 0.0f);
  for (std::int64_t i = 0; i < frames; ++i) left[std::size_t(i)] = float(0.5 * std::sin(0.01 * double(from + i)));
  return left;
}

void Take(PageEngine& engine, std::int64_t first, const std::vector<float>& left) {
  float* piece = PieceBuffer(engine, left.size());
  std::copy(left.begin(), left.end(), piece);
  std::copy(left.begin(), left.end(), piece + left.size());
  TakePiece(engine, first, left.size());
}

TEST(PageEngine, PiecesThatFollowOnMakeTheFramesOfTheWholeSound) {
  PageEngine engine = MakePageEngine(kRate, {64, 48}, Background::Clear);
  std::vector<float> whole;
  for (std::int64_t at = 0; at < kRate; at += 128) {
    const std::vector<float> piece = Tone(128, at);
    Take(engine, at, piece);
    whole.insert(whole.end(), piece.begin(), piece.end());
  }
  FrameStream expected = MakeFrameStream(kRate, FrameRate{60, 1});
  PushPlanar(expected, whole, whole);
  const std::int64_t first = NewestFrameFirst(engine.stream);
  ASSERT_TRUE(DrawPageFrame(engine, first));
  HostSnapshot want;
  ASSERT_TRUE(MakeSnapshotAt(expected, first, want));
  EXPECT_EQ(std::memcmp(&engine.snapshot, &want, sizeof want), 0);
  EXPECT_FALSE(DrawPageFrame(engine, first - 4 * kRate / 10));  // let go of by the frame drawn
}

TEST(PageEngine, APieceThatJumpsStartsAgainWithSilenceBefore) {
  PageEngine engine = MakePageEngine(kRate, {64, 48}, Background::Clear);
  Take(engine, 0, Tone(kRate, 0));
  const std::int64_t jump = 5 * kRate;
  Take(engine, jump, Tone(kRate, jump));
  EXPECT_EQ(engine.stream.maker.silentBefore, jump);
  EXPECT_EQ(HeldEnd(engine.stream), jump + kRate);
  // The first frame of the new place sees silence before it, as after a seek.
  ASSERT_TRUE(DrawPageFrame(engine, jump));
  const std::vector<float> tone = Tone(kRate, jump);
  std::vector<float> silenced(std::size_t(jump), 0.0f);
  silenced.insert(silenced.end(), tone.begin(), tone.end());
  FrameStream expected = MakeFrameStream(kRate, FrameRate{60, 1});
  PushPlanar(expected, silenced, silenced);
  HostSnapshot want;
  ASSERT_TRUE(MakeSnapshotAt(expected, jump, want));
  EXPECT_EQ(std::memcmp(&engine.snapshot, &want, sizeof want), 0);
}

TEST(PageEngine, APausedPageHoldsAboutTwoSecondsHoweverLongItTakes) {
  PageEngine engine = MakePageEngine(kRate, {64, 48}, Background::Fade);
  const std::vector<float> second = Tone(kRate, 0);
  for (int s = 0; s < 120; ++s) {
    Take(engine, std::int64_t(s) * kRate, second);
    ASSERT_LE(engine.stream.maker.left.size(), std::size_t(5 * kRate)) << "after " << s << " s";
  }
}

TEST(PageEngine, TakesTheCoresRatesAndEveryHostsSizes) {
  EXPECT_TRUE(PageTakes(1000, {1, 1}));
  EXPECT_TRUE(PageTakes(768000, {3840, 2160}));
  EXPECT_FALSE(PageTakes(999, {64, 48}));
  EXPECT_FALSE(PageTakes(768001, {64, 48}));
  EXPECT_FALSE(PageTakes(kRate, {0, 48}));
  EXPECT_FALSE(PageTakes(kRate, {3841, 48}));
  EXPECT_FALSE(PageTakes(kRate, {64, 2161}));
}

TEST(PageEngine, AResizeDrawsThePausedPictureAnew) {
  PageEngine engine = MakePageEngine(kRate, {64, 48}, Background::Clear);
  Take(engine, 0, Tone(kRate, 0));
  ASSERT_TRUE(DrawPageFrame(engine, 1000));
  ResizePage(engine, {32, 24});
  EXPECT_EQ(engine.canvas.size(), 32u * 24u);
  FramePipeline fresh = MakeFramePipeline(QueryModule()->drawFrame, {32, 24}, Background::Clear, FrameRate{60, 1});
  DrawNextFrame(fresh, engine.snapshot);
  std::vector<std::uint32_t> rgba(fresh.pixels.size());
  ToCanvasPixels(fresh.pixels, rgba);
  EXPECT_EQ(engine.canvas, rgba);
}

}  // namespace
