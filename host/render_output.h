// host: what `render -o` asks for, told from the name: a video file by its
// extension, a PNG sequence by a trailing slash (or an existing folder), or
// one PNG picture with --still.
#pragma once

#include <string>

#include "host/ffmpeg_arguments.h"

enum class OutputKind { Video, Pictures, Still };

struct OutputPlan {
  OutputKind kind = OutputKind::Video;
  Container container = Container::Mp4;
  std::string path;
};

// Throws HostError when the kind cannot be told, or the folder it goes into
// is missing or cannot be written.
OutputPlan PlanOutput(const std::string& out, bool still);

// The name of picture n of a sequence; ffmpeg reads them back as frame-%06d.png.
std::string PictureName(long long n);
