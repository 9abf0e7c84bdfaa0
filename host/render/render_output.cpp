#include "host/render/render_output.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "host/host_error.h"

namespace vortiga {

namespace fs = std::filesystem;

namespace {

std::string LowerExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}

void CheckFolder(const fs::path& folder, const std::string& out) {
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  std::error_code ec;
  if (!fs::is_directory(where, ec)) {
    throw HostError("output folder '" + where.string() + "' for '" + out + "' does not exist");
  }
  if (access(where.c_str(), W_OK | X_OK) != 0) {
    throw HostError("output folder '" + where.string() + "' for '" + out + "' is not writable");
  }
}

}  // namespace

OutputPlan PlanOutput(const std::string& out, bool still) {
  const fs::path path(out);
  std::error_code ec;
  const bool folder = out.ends_with('/') || fs::is_directory(path, ec);
  const std::string extension = LowerExtension(path);
  OutputPlan plan{OutputKind::Video, Container::Mp4, out};
  if (still) {
    if (folder || extension != ".png")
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
  const fs::path named =
      plan.kind == OutputKind::Pictures && !path.has_filename() ? path.parent_path() : path;
  CheckFolder(named.parent_path(), out);
  return plan;
}

}  // namespace vortiga
