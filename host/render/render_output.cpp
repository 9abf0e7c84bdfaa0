// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/render/render_output.h"

#include <algorithm>
#include <filesystem>

#include "host/host_error.h"
#include "host/io/output_file.h"

namespace vortiga {

namespace fs = std::filesystem;

namespace {

std::string LowerExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}

}  // namespace

OutputPlan PlanOutput(const std::string& out, bool still) {
  const fs::path path(out);
  std::error_code ec;
  const std::string extension = LowerExtension(path);
  // A name with a video's or a picture's extension is a file, even where a
  // folder has that name (which CheckOutputFile then refuses); a folder of
  // pictures is named with a '/', or by a folder that carries no such name.
  const bool fileName = extension == ".mp4" || extension == ".mkv" || extension == ".webm" || extension == ".png";
  const bool folder = out.ends_with('/') || (!fileName && fs::is_directory(path, ec));
  OutputPlan plan{OutputKind::Video, Container::Mp4, out};
  if (still) {
    // A device, FIFO or standard output takes the PNG whatever its name.
    if (folder || (extension != ".png" && !IsWrittenInPlace(out)))
      throw HostError("--still writes one PNG picture; '" + out + "' is no .png file");
    plan.kind = OutputKind::Still;
  } else if (folder) {
    plan.kind = OutputKind::Pictures;
  } else if (extension == ".mp4") {
    plan.container = Container::Mp4;
  } else if (extension == ".mkv") {
    plan.container = Container::Matroska;
  } else if (extension == ".webm") {
    plan.container = Container::WebM;
  } else {
    throw HostError("cannot tell what to write to '" + out +
                    "': name a .mp4, .mkv or .webm file, a folder ending in '/', or a .png with --still");
  }
  return plan;
}

}  // namespace vortiga
