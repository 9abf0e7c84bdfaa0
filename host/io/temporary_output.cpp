/*
 * Gives an output its final name only by a rename. A Prepare function fills a TemporaryOutput with
 * the target and a hidden sibling path, the caller writes at `temporary`, and CommitOutput renames
 * it. Until `committed` is set, the destructor deletes whatever stands at that path, so the object
 * must outlive the writing.
 */
#include "host/io/temporary_output.h"

#include <filesystem>
#include <random>

#include "host/host_error.h"

namespace vortiga {

namespace fs = std::filesystem;

namespace {

// Staying in the target's folder lets a plain rename finish the job: "out/a.png" gives
// "out/.a.png.vortiga-" and two random numbers.
std::string TemporaryBeside(const fs::path& target) {
  std::random_device random;
  // Hidden, and never taken for a finished file by its extension.
  std::string name(".");
  name += target.filename().string();
  name += ".vortiga-" + std::to_string(random()) + std::to_string(random());
  return (target.parent_path() / name).string();
}

}  // namespace

TemporaryOutput::~TemporaryOutput() {
  if (committed || temporary.empty()) return;
  std::error_code ignored;
  fs::remove_all(temporary, ignored);
}

void PrepareTemporaryFile(TemporaryOutput& output, const std::string& target) {
  output.target = target;
  output.temporary = TemporaryBeside(fs::path(target));
}

void PrepareTemporaryFolder(TemporaryOutput& output, const std::string& target) {
  fs::path folder(target);
  if (!folder.has_filename()) folder = folder.parent_path();  // "frames/" names the folder "frames"
  std::error_code ec;
  if (fs::exists(folder, ec) && !(fs::is_directory(folder, ec) && fs::is_empty(folder, ec))) {
    throw HostError("output folder '" + target + "' exists and is not an empty folder");
  }
  output.target = folder.string();
  output.temporary = TemporaryBeside(folder);
  if (!fs::create_directory(output.temporary, ec)) {
    // Emptied so that the destructor does not delete something this call did not create.
    output.temporary.clear();
    throw HostError("cannot write output folder '" + target + "': " + ec.message());
  }
}

void CommitOutput(TemporaryOutput& output) {
  std::error_code ec;
  fs::rename(output.temporary, output.target, ec);  // replaces an empty folder too
  if (ec) throw RunError("cannot write output '" + output.target + "': " + ec.message());
  output.committed = true;
}

}  // namespace vortiga
