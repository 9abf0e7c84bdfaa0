// SPDX-License-Identifier: GPL-2.0-or-later
// host/render: what `render -o` asks for, told from the name: a video file by its
// extension, a PNG sequence by a trailing slash (or an existing folder), or
// one PNG picture with --still (a .png file, or a device, FIFO or standard
// output whatever its name).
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

// Throws HostError when the kind cannot be told. Whether the path may be
// written is for the output rules (host/io/output_file.h) to say.
OutputPlan PlanOutput(const std::string& out, bool still);

}  // namespace vortiga
