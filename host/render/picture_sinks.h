// SPDX-License-Identifier: GPL-2.0-or-later
// host/render: frames as PNG pictures: a numbered sequence in a folder, or
// one still, optionally with the snapshot and the buffer that `vortiga frame`
// needs to draw that same frame again. Each is written through the one
// output mechanism (host/io/output_file.h) and appears only once complete.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/io/output_file.h"
#include "host/render/frame_sink.h"

namespace vortiga {

// Pictures frame-000000.png, frame-000001.png, ... in the folder, checked
// by CheckOutputFolder; they appear there only once all are written.
std::unique_ptr<FrameSink> MakePictureSequenceSink(const OutputTarget& folder);

struct StillJob {
  OutputTarget out;                         // the PNG
  std::int64_t frame = 0;                   // the one frame written
  std::optional<OutputTarget> snapshotOut;  // its 1540-byte snapshot
  std::optional<OutputTarget> bufferOut;    // the buffer just before it is drawn
};
// All three outputs appear together, at the end.
std::unique_ptr<FrameSink> MakeStillSink(const StillJob& job);

// The name of picture n of a sequence; ffmpeg reads them back as frame-%06d.png.
std::string PictureName(long long n);

}  // namespace vortiga
