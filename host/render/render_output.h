// host: what `render -o` asks for, told from the name: a video file by its
// extension, a PNG sequence by a trailing slash (or an existing folder), or
// one PNG picture with --still.
#pragma once

#include <string>

#include "host/video/ffmpeg_arguments.h"

namespace vortiga {

enum class OutputKind { Video, Pictures, Still };

struct OutputPlan {
  OutputKind kind = OutputKind::Video;
  Container container = Container::Mp4;
  std::string path;
};

// Throws HostError when the kind cannot be told, or the folder it goes into
// is missing or cannot be written.
OutputPlan PlanOutput(const std::string& out, bool still);

}  // namespace vortiga
