// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/io/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/host_error.h"

namespace vortiga {

namespace {

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

// Pixels go out row by row: each is packed into `row` and handed to libpng, whose output
// AppendToVector collects in `encoded`. `pitch` counts words, not bytes, and `pixels` must reach
// the end of the last row, (height - 1) * pitch + width words.
std::vector<std::uint8_t> EncodePng(std::span<const std::uint32_t> pixels, std::int32_t width,
                                    std::int32_t height, std::int32_t pitch) {
  if (width <= 0 || height <= 0) throw std::logic_error("a PNG picture of no pixels");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) throw RunError("cannot set up PNG encoding");
  // Both vectors are made before setjmp, so a jump back skips no destructor and the throw below
  // frees them.
  std::vector<std::uint8_t> encoded;
  std::vector<png_byte> row(std::size_t(width) * 3);
  // libpng reports an error by jumping back here, where setjmp then returns nonzero.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw RunError("cannot encode a PNG picture");
  }
  png_set_write_fn(png, &encoded, AppendToVector, nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint32_t* words = pixels.data() + std::size_t(y) * std::size_t(pitch);
    for (std::int32_t x = 0; x < width; ++x) {
      // The cast keeps the low eight bits: 0x00FF8040 becomes FF, 80, 40.
      row[std::size_t(x) * 3 + 0] = png_byte(words[x] >> 16);
      row[std::size_t(x) * 3 + 1] = png_byte(words[x] >> 8);
      row[std::size_t(x) * 3 + 2] = png_byte(words[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return encoded;
}

}  // namespace vortiga
