// host: output that appears under its name only when it is complete. It is
// written under a temporary name beside the requested one (a file, or a
// folder for a PNG sequence) and renamed at the end; if the render fails or
// is interrupted, the temporary goes and the requested name is untouched.
#pragma once

#include <string>

namespace vortiga {

struct TemporaryOutput {
  std::string target;
  std::string temporary;
  bool committed = false;
  TemporaryOutput() = default;
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;
  ~TemporaryOutput();  // removes the temporary unless committed
};

// Picks the temporary name beside `target`; creates nothing yet.
void PrepareTemporaryFile(TemporaryOutput& output, const std::string& target);

// Creates the temporary folder beside `target`, which must not exist or be an empty folder.
void PrepareTemporaryFolder(TemporaryOutput& output, const std::string& target);

// Renames the temporary to the target; throws RunError when that fails.
void CommitOutput(TemporaryOutput& output);

}  // namespace vortiga
