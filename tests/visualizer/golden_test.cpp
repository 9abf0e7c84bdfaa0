// SPDX-License-Identifier: GPL-2.0-or-later
// Whole frames against goldens derived by the independent Python model
// (tests/golden/goldens.py). Expected frames are lossless RGBA PNGs, alpha
// holding each word's top byte; a mismatch leaves actual.png, expected.png
// and diff.png under golden-failures/ in the build folder.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module/audio_snapshot.h"
#include "visualizer/draw_frame.h"

namespace {

namespace fs = std::filesystem;

// Draws each listed case with DrawFrame and requires every word to equal a stored picture.
// ReadCases supplies the sizes, the test loads a raw snapshot and a PNG by case name, and the two
// PNG helpers convert between file bytes and packed words. A picture is as wide as the pitch, not
// the width, so padding words are compared too.
struct GoldenCase {
  std::string name;
  std::int32_t width, height, pitch;
  std::string background;
};

// Yields an empty list when cases.txt cannot be opened; the caller's minimum count turns that into
// a failure.
std::vector<GoldenCase> ReadCases() {
  std::vector<GoldenCase> cases;
  std::ifstream in(fs::path(VORTIGA_GOLDEN_DIR) / "cases.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    GoldenCase c;
    fields >> c.name >> c.width >> c.height >> c.pitch >> c.background;
    cases.push_back(c);
  }
  return cases;
}

// Same formula as goldens.py.
std::uint32_t BackgroundWord(std::uint32_t x, std::uint32_t y) {
  // The check bit alternates in 8 by 8 squares, making the top byte 0x21 or 0x7B. For x = 16, y =
  // 8 the bit is 1 and the word is 0x7B101008.
  const std::uint32_t check = ((x >> 3) ^ (y >> 3)) & 1;
  return (0x5A000000u * check + 0x21000000u) | (x & 0xFF) << 16 | ((x ^ y) & 0xF0) << 8 | (y & 0xFF);
}

bool ReadRgbaPng(const fs::path& path, std::vector<std::uint32_t>& words, std::uint32_t& width,
                 std::uint32_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format must be set before PNG_IMAGE_SIZE, which derives the buffer size from it; libpng
  // then converts to four bytes per pixel.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return false;
  width = image.width;
  height = image.height;
  words.resize(std::size_t(width) * height);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    // Bytes R, G, B, A = 12, 34, 56, 78 (hex) become 0x78123456. The casts keep the shift by 24
    // out of a signed int's sign bit.
    words[i] = std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  }
  return true;
}

void WriteRgbaPng(const fs::path& path, const std::vector<std::uint32_t>& words, std::uint32_t width,
                  std::uint32_t height) {
  std::vector<std::uint8_t> rgba(words.size() * 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    rgba[i * 4 + 0] = std::uint8_t(words[i] >> 16);
    rgba[i * 4 + 1] = std::uint8_t(words[i] >> 8);
    rgba[i * 4 + 2] = std::uint8_t(words[i]);
    rgba[i * 4 + 3] = std::uint8_t(words[i] >> 24);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr);
}

TEST(Golden, FramesMatchTheIndependentModelExactly) {
  const auto cases = ReadCases();
  ASSERT_GE(cases.size(), 5u) << "cases.txt is missing or truncated";
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir(VORTIGA_GOLDEN_DIR);
    std::ifstream snapFile(dir / (c.name + ".snap"), std::ios::binary);
    AudioSnapshot snapshot{};
    // A file shorter than the struct fails the read, so a truncated snapshot stops the test
    // instead of being drawn half zero.
    ASSERT_TRUE(snapFile.read(reinterpret_cast<char*>(&snapshot), sizeof snapshot));

    std::vector<std::uint32_t> pixels(std::size_t(c.height) * std::size_t(c.pitch), 0);
    if (c.background == "pattern") {
      for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] =
            BackgroundWord(std::uint32_t(i % std::size_t(c.pitch)), std::uint32_t(i / std::size_t(c.pitch)));
      }
    }
    ASSERT_EQ(DrawFrame(pixels.data(), c.width, c.height, c.pitch, &snapshot), 1);

    std::vector<std::uint32_t> expected;
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(ReadRgbaPng(dir / (c.name + ".png"), expected, width, height));
    // Together with the height check this makes expected as long as pixels, which the shared index
    // below relies on.
    ASSERT_EQ(width, std::uint32_t(c.pitch));
    ASSERT_EQ(height, std::uint32_t(c.height));

    std::size_t wrong = 0, first = 0;
    // Opaque black marks equal words, opaque magenta differing ones.
    std::vector<std::uint32_t> diff(pixels.size(), 0xFF000000);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (pixels[i] != expected[i]) {
        // The old count is tested, so only the first mismatch sets the index.
        if (wrong++ == 0) first = i;
        diff[i] = 0xFFFF00FF;
      }
    }
    if (wrong != 0) {
      const fs::path out = fs::path("golden-failures") / c.name;
      fs::create_directories(out);
      WriteRgbaPng(out / "actual.png", pixels, width, height);
      WriteRgbaPng(out / "expected.png", expected, width, height);
      WriteRgbaPng(out / "diff.png", diff, width, height);
      // Unlike the ASSERT checks, this lets the remaining cases run.
      ADD_FAILURE() << wrong << " words differ, the first at (" << first % width << ", " << first / width
                    << "): got 0x" << std::hex << pixels[first] << ", expected 0x" << expected[first]
                    << std::dec << "; pictures in " << fs::absolute(out);
    }
  }
}

}  // namespace
