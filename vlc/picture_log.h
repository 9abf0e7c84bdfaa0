// SPDX-License-Identifier: GPL-2.0-or-later
// vlc: --vortiga-frame-log FILE, off unless set: one line for each picture
// the filter hands the video output, naming the sound it shows, so a test
// can check each picture VLC writes against the offline render of the same
// sample, and its date against the audio's. Each time the filter opens (a
// new file played) it adds a line saying what it plays, then its pictures:
//
//   open rate 48000 channels 2 format f32 size 640x480 fps 30 background clear module ok
//   # run frame first date crc32
//   0 0 0 1234567890 3ad4c1f0
//
// `run` counts the seeks since the filter opened, `frame` the frames of the
// run, `first` the first sample of the frame's waveform counted from the
// run's start, `date` the picture's date (VLC's clock, microseconds) and
// crc32 that of the picture's width x height x 4 bytes as they are written.
// Lines go out as they are written: a test may read the log while VLC runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "vlc/visual_feed.h"

namespace vortiga {

class PictureLog {
 public:
  // An empty path: no log. Appends to an existing file. Throws HostError
  // naming the file when it cannot be written.
  explicit PictureLog(const std::string& path);
  ~PictureLog();
  PictureLog(const PictureLog&) = delete;
  PictureLog& operator=(const PictureLog&) = delete;

  bool Active() const { return file_ != nullptr; }
  void Opened(const std::string& what);
  // The picture's `rows` rows of `rowBytes` bytes each, `pitch` bytes apart.
  void Picture(const FramePlace& place, const std::uint8_t* first, std::size_t rowBytes, std::size_t pitch,
               std::size_t rows);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace vortiga
