// host/render: frames as PNG pictures: a numbered sequence in a folder, or
// one still, optionally with the snapshot and the buffer that `vortiga frame`
// needs to draw that same frame again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/render/frame_sink.h"

namespace vortiga {

// Pictures frame-000000.png, frame-000001.png, ... in `folder`, which must be
// new or empty; they appear there only once all are written.
std::unique_ptr<FrameSink> MakePictureSequenceSink(const std::string& folder);

struct StillJob {
  std::string out;                         // the PNG
  std::int64_t frame = 0;                  // the one frame written
  std::optional<std::string> snapshotOut;  // its 1540-byte snapshot
  std::optional<std::string> bufferOut;    // the buffer just before it is drawn
};
std::unique_ptr<FrameSink> MakeStillSink(const StillJob& job);

// The name of picture n of a sequence; ffmpeg reads them back as frame-%06d.png.
std::string PictureName(long long n);

}  // namespace vortiga
