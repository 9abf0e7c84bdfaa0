// SPDX-License-Identifier: GPL-2.0-or-later
// The snapshots a render hands the module: which samples each frame shows,
// how they become 16-bit, where a tone's spectrum peaks, and how files of
// one, two and six channels are read.
#include "host/audio/snapshot_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "core/internal_error.h"
#include "host/audio/audio_error.h"
#include "host/audio/sound_memory.h"
#include "host/audio/sound_source.h"
#include "tests/support/audio_fixtures.h"

using namespace vortiga;

namespace {

constexpr double kTau = 2 * std::numbers::pi;

// The defaults, 60 frames a second from sample 0, give 800 samples a frame at 48000 Hz and 735 at
// 44100 Hz, the steps most tests below count in. Bytes that cannot be opened throw here, before a
// stream exists.
SnapshotStream StreamOf(const std::vector<std::uint8_t>& wav, std::int64_t fps = 60, std::int64_t first = 0) {
  return MakeSnapshotStream(OpenSoundMemory(wav, "fixture"), fps, first);
}

// Building a frame moves the stream forward, so it is taken by reference and calls on one stream
// must not go back to an earlier frame.
HostSnapshot Snapshot(SnapshotStream& stream, std::int64_t n) {
  HostSnapshot snapshot{};
  BuildSnapshot(stream, n, snapshot);
  return snapshot;
}

// The parameter is a reference to an array of fixed size, so std::begin and std::end know its
// length. Among equal bands the lowest wins, and a spectrum of zeros would therefore report band
// 0.
std::size_t Peak(const std::uint8_t (&bands)[kSpectrumBands]) {
  return std::size_t(std::max_element(std::begin(bands), std::end(bands)) - std::begin(bands));
}

// A ramp whose 16-bit value is its own sample index, modulo 8192: a frame's
// first waveform sample tells which sample it starts at.
double Ramp(std::int64_t i, int) { return double(i % 8192) / 32768.0; }

// The start must come from the whole product, rounded down once. At 11025 Hz and 24 fps a frame is
// 459.375 samples: frame 13 starts at 143325 / 24 = 5971, while adding a rounded 459 thirteen
// times would give 5967.
TEST(SnapshotStream, FrameNStartsAtNTimesRateOverFps) {
  struct Case {
    int rate;
    std::int64_t fps, n, first;
  };
  const Case cases[] = {
      {48000, 60, 0, 0},     {48000, 60, 1, 800},
      {44100, 60, 7, 5145},  {22050, 48, 7, 3215},  // 3215.625 rounds down
      {11025, 24, 13, 5971},                        // 5971.875 rounds down: no drift from rounding each step
      {8000, 1, 2, 16000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.fps << " fps, frame " << c.n);
    SnapshotStream stream = StreamOf(MakeWav(2, c.rate, 20000, Ramp), c.fps);
    const HostSnapshot snapshot = Snapshot(stream, c.n);
    for (std::size_t k = 0; k < kWaveformSamples; ++k) {
      // The ramp repeats every 8192 samples, so the expected value is reduced the same way: a
      // frame starting at sample 16000 opens with 7808.
      ASSERT_EQ(snapshot.waveform[0][k], (c.first + std::int64_t(k)) % 8192) << "sample " << k;
    }
    // The time is that of the start sample, in whole milliseconds rounded down, stored lowest byte
    // first. Sample 16000 at 8000 Hz is 2000 ms, stored as 208, 7, 0, 0.
    const std::int64_t ms = c.first * 1000 / c.rate;
    EXPECT_EQ(
        snapshot.timeMs[0] | snapshot.timeMs[1] << 8 | snapshot.timeMs[2] << 16 | snapshot.timeMs[3] << 24,
        ms);
  }
}

// A render keeps one stream for all its frames, so what the stream carries over must not show in
// the result. The list has neighbours (0, 1, 2) and jumps (6 to 20), and a new stream for each
// frame serves as the reference. Frame 20 starts at 29400 of 30000 samples, close to the end.
TEST(SnapshotStream, FramesInIncreasingOrderMatchFramesTakenAlone) {
  const auto wav = MakeWav(
      2, 44100, 30000, [](std::int64_t i, int c) { return std::sin(double(i) * (0.01 + c * 0.03)) * 0.7; });
  SnapshotStream sequential = StreamOf(wav, 30);
  for (std::int64_t n : {0, 1, 2, 5, 6, 20}) {
    SCOPED_TRACE(n);
    SnapshotStream alone = StreamOf(wav, 30);
    const HostSnapshot a = Snapshot(sequential, n), b = Snapshot(alone, n);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  }
}

// The offset is added to the frame's own start: frame 2 begins at 1234 + 2 * 800 = 2834. Both
// values are below 8192, so the ramp shows the sample index itself.
TEST(SnapshotStream, StartOffsetShiftsEveryFrame) {
  SnapshotStream stream = StreamOf(MakeWav(1, 48000, 20000, Ramp), 60, 1234);
  EXPECT_EQ(Snapshot(stream, 0).waveform[0][0], 1234);
  EXPECT_EQ(Snapshot(stream, 2).waveform[1][0], 1234 + 1600);
}

TEST(SnapshotStream, PastTheEndIsSilence) {
  SnapshotStream stream = StreamOf(MakeWav(2, 48000, 1000, Ramp), 60);
  const HostSnapshot snapshot = Snapshot(stream, 1);  // starts at 800, the audio ends at 1000
  for (std::size_t k = 0; k < kWaveformSamples; ++k) {
    EXPECT_EQ(snapshot.waveform[0][k], k < 200 ? std::int16_t(800 + k) : 0) << k;
  }
}

// Zero has no finite level in decibels, so silence must be given the bottom byte explicitly in
// both channels.
TEST(SnapshotStream, SilenceGivesAZeroSpectrum) {
  SnapshotStream stream = StreamOf(MakeWav(2, 48000, 4800, [](std::int64_t, int) { return 0.0; }));
  const HostSnapshot snapshot = Snapshot(stream, 3);
  EXPECT_TRUE(std::all_of(&snapshot.spectrum[0][0], &snapshot.spectrum[1][kSpectrumBands],
                          [](std::uint8_t b) { return b == 0; }));
}

// The bands are fixed in hertz: the same tone peaks in the same band at any
// sample rate, and the bands the module reads sit where the bass and low mids are.
TEST(SnapshotStream, ToneSpectrumPeaksInItsBandAtAnyRate) {
  struct Case {
    double hz;
    std::size_t band;
  };
  // The low tones lie in the middle of bands 25 Hz wide, away from the edges: 87.5 / 25 = 3.5
  // falls in band 3. Higher up the bands are wider, as 4970 Hz lands in band 153 and not 198.
  const Case left[] = {{87.5, 3}, {312.5, 12}, {1012.5, 40}, {4970, 153}};
  const Case right[] = {{112.5, 4}, {287.5, 11}, {612.5, 24}, {12000, 224}};
  for (int rate : {22050, 44100, 48000, 96000}) {
    for (std::size_t i = 0; i < std::size(left); ++i) {
      // A tone at or above half the sample rate cannot be represented. This drops the last pair at
      // 22050 Hz, where 12000 exceeds 11025, and with it the 4970 Hz tone on the left.
      if (right[i].hz >= rate / 2.0) continue;
      SCOPED_TRACE(testing::Message() << rate << " Hz, tones " << left[i].hz << " and " << right[i].hz);
      SnapshotStream stream = StreamOf(MakeWav(2, rate, rate / 2, [&](std::int64_t k, int c) {
        return 0.1 * std::sin(kTau * (c == 0 ? left[i].hz : right[i].hz) * double(k) / rate);
      }));
      // Frame 10 starts a sixth of a second into half a second of sound, so the tone is already
      // running before it and goes on after it.
      const HostSnapshot snapshot = Snapshot(stream, 10);
      EXPECT_EQ(Peak(snapshot.spectrum[0]), left[i].band);
      EXPECT_EQ(Peak(snapshot.spectrum[1]), right[i].band);
      // A tone 20 dB below full scale sits well inside the range, far from both ends.
      EXPECT_GT(snapshot.spectrum[0][left[i].band], 150);
      EXPECT_LT(snapshot.spectrum[0][left[i].band], 240);
    }
  }
}

// The amplitudes rise by about 10 dB each, but not evenly: 0.01 to 0.03 is only 9.5 dB. A margin
// of 30 steps allows for that and still demands a clear rise. The sum is computed as int, so it
// cannot wrap at 255.
TEST(SnapshotStream, LouderToneGivesHigherByte) {
  std::uint8_t previous = 0;
  for (double amplitude : {0.003, 0.01, 0.03, 0.1, 0.3}) {
    SnapshotStream stream = StreamOf(MakeWav(1, 48000, 24000, [&](std::int64_t k, int) {
      return amplitude * std::sin(kTau * 87.5 * double(k) / 48000);
    }));
    const std::uint8_t byte = Snapshot(stream, 5).spectrum[0][3];
    EXPECT_GT(byte, previous + 30) << amplitude;  // 10 dB apart: about 42 steps
    previous = byte;
  }
  // Far past full scale saturates at the top, never wraps.
  SnapshotStream loud = StreamOf(MakeWav(
      1, 48000, 24000, [&](std::int64_t k, int) { return 8.0 * std::sin(kTau * 87.5 * double(k) / 48000); }));
  EXPECT_EQ(Snapshot(loud, 5).spectrum[0][3], 255);
}

TEST(SnapshotStream, MonoFeedsBothChannels) {
  SnapshotStream stream = StreamOf(MakeWav(
      1, 44100, 20000, [](std::int64_t k, int) { return 0.4 * std::sin(kTau * 440 * double(k) / 44100); }));
  const HostSnapshot snapshot = Snapshot(stream, 4);
  EXPECT_EQ(std::memcmp(snapshot.waveform[0], snapshot.waveform[1], sizeof snapshot.waveform[0]), 0);
  EXPECT_EQ(std::memcmp(snapshot.spectrum[0], snapshot.spectrum[1], sizeof snapshot.spectrum[0]), 0);
  // Two silent channels would also be equal, so one sample is checked to be real sound.
  EXPECT_NE(snapshot.waveform[0][10], 0);
}

// Mixing the six channels down would give a constant near 0.35 on both sides instead of 0.1 and
// 0.2.
TEST(SnapshotStream, SixChannelsGiveTheirFirstTwo) {
  // Channel c holds the constant c / 10 + a ramp, so each is told apart by value.
  SnapshotStream stream = StreamOf(MakeWav(
      6, 48000, 5000, [](std::int64_t k, int c) { return double(c + 1) / 10 + double(k % 100) / 32768.0; }));
  const HostSnapshot snapshot = Snapshot(stream, 2);  // starts at 1600
  for (std::size_t k = 0; k < kWaveformSamples; ++k) {
    // 0.1 * 32768 is 3276.8, not a whole number, so the expected value goes through the same float
    // cast and conversion as the stream's own samples and rounds alike.
    ASSERT_EQ(snapshot.waveform[0][k], ToSample16(float(0.1 + double((1600 + k) % 100) / 32768.0)));
    ASSERT_EQ(snapshot.waveform[1][k], ToSample16(float(0.2 + double((1600 + k) % 100) / 32768.0)));
  }
}

// The last argument, false, makes a 16-bit file. Its samples become floats and then 16-bit again,
// and the trip must lose nothing. Frame 1 starts at sample 735, so its first left value is 735 *
// 37 - 32768 = -5573.
TEST(SnapshotStream, SixteenBitFileKeepsItsSamplesExactly) {
  SnapshotStream stream = StreamOf(MakeWav(
      2, 44100, 3000,
      [](std::int64_t k, int c) { return double((k * 37 + c * 1000) % 65536 - 32768) / 32768.0; }, false));
  const HostSnapshot snapshot = Snapshot(stream, 1);
  for (std::size_t k = 0; k < kWaveformSamples; ++k) {
    for (int c = 0; c < 2; ++c) {
      ASSERT_EQ(snapshot.waveform[c][k],
                std::int16_t(((735 + std::int64_t(k)) * 37 + c * 1000) % 65536 - 32768));
    }
  }
}

// The range is lopsided: -1.0 scales to -32768, which fits, but 1.0 scales to 32768, which does
// not and becomes 32767. Converting NaN or an out-of-range float to an integer is undefined in
// C++, so these must be settled before the cast.
TEST(SampleConversion, ClampsFullScaleAndBeyondNeverWraps) {
  struct Case {
    float in;
    std::int16_t out;
  };
  const Case cases[] = {
      {0.0f, 0},
      {0.5f, 16384},
      {-0.5f, -16384},
      {1.0f, 32767},
      {-1.0f, -32768},
      {1.5f, 32767},
      {-1.5f, -32768},
      {1e30f, 32767},
      {-1e30f, -32768},
      {std::numeric_limits<float>::infinity(), 32767},
      {-std::numeric_limits<float>::infinity(), -32768},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {32767.0f / 32768, 32767},
      {1.0f / 32768, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ToSample16(c.in), c.out) << c.in;
}

// A float file can hold values beyond full scale, so the clamp is checked through the whole
// reading path. The right channel runs one value ahead of the left, which would expose swapped
// channels.
TEST(SampleConversion, FullScaleFloatFileIsClampedOnTheWayIn) {
  const double values[] = {1.0, -1.0, 1.5, -1.5, 4.0, -4.0, 0.25};
  SnapshotStream stream = StreamOf(MakeWav(
      2, 48000, 2000, [&](std::int64_t k, int c) { return values[std::size_t(k + c) % std::size(values)]; }));
  const HostSnapshot snapshot = Snapshot(stream, 0);
  const std::int16_t expected[] = {32767, -32768, 32767, -32768, 32767, -32768, 8192};
  for (std::size_t k = 0; k < kWaveformSamples; ++k) {
    ASSERT_EQ(snapshot.waveform[0][k], expected[k % 7]) << k;
    ASSERT_EQ(snapshot.waveform[1][k], expected[(k + 1) % 7]) << k;
  }
}

TEST(SoundSource, RefusesWhatIsNoUsableAudio) {
  const auto good = MakeWav(2, 48000, 4800, Ramp, false);
  // The sound data alone is 4800 * 4 = 19200 bytes, so 2000 bytes keep the header but not what it
  // promises. The 30 bytes below end before a WAV data chunk can begin.
  const std::vector<std::uint8_t> cut(good.begin(), good.begin() + 2000);
  const std::vector<std::uint8_t> header(good.begin(), good.begin() + 30);
  const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  const Case cases[] = {
      {"empty", {}, "cannot read"},
      {"text", text, "cannot read"},
      {"header only", header, "cannot read"},
      {"cut short", cut, "truncated"},
      {"no frames", MakeWav(2, 48000, 0, Ramp), "no audio"},
      {"rate too low", MakeWav(1, 500, 100, Ramp), "sample rate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      OpenSoundMemory(c.bytes, "input.wav");
      ADD_FAILURE() << "accepted";
    } catch (const AudioError& e) {
      // The message must name the input as well as the reason. An exception of another type is not
      // caught here and fails the test.
      EXPECT_NE(std::string(e.what()).find("input.wav"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(SoundSource, FileAndMemoryReadTheSame) {
  const auto wav = MakeWav(2, 44100, 9000,
                           [](std::int64_t k, int c) { return std::sin(double(k) * 0.02 * (c + 1)) * 0.5; });
  SnapshotStream fromMemory = StreamOf(wav);
  // Frame 9 starts at sample 6615 of 9000, so both readers have to advance through the file before
  // the results are compared.
  SnapshotStream fromFile = MakeSnapshotStream(OpenSoundFile(WriteTemporary("same.wav", wav)), 60, 0);
  const HostSnapshot a = Snapshot(fromMemory, 9), b = Snapshot(fromFile, 9);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// On Linux a folder can be opened for reading and fails only once it is read, so it needs checking
// apart from a missing file.
TEST(SoundSource, MissingFileAndFolderAreNamed) {
  for (const std::string path : {testing::TempDir() + "absent.wav", testing::TempDir()}) {
    try {
      OpenSoundFile(path);
      ADD_FAILURE() << path << " accepted";
    } catch (const AudioError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

// At 30 fps, frame 20 starts at sample 32000 and frame 2 at 3200. Going back is the caller's
// mistake, not a fault of the sound, hence InternalError and not AudioError.
TEST(SnapshotStream, AFrameAskedForAgainIsTheSameAndOneBeforeIsRefused) {
  SnapshotStream stream = StreamOf(MakeWav(2, 48000, 48000, Ramp), 30);
  const HostSnapshot once = Snapshot(stream, 3);
  const HostSnapshot again = Snapshot(stream, 3);
  EXPECT_EQ(std::memcmp(&once, &again, sizeof once), 0);
  Snapshot(stream, 20);
  HostSnapshot out{};
  EXPECT_THROW(BuildSnapshot(stream, 2, out), InternalError);
}

}  // namespace
