// SPDX-License-Identifier: GPL-2.0-or-later
// host/io: the one way the tool writes a file, for every output it makes,
// whatever kind of path it is given.
//
// The rules, checked before any work is done (HostError, exit status 2):
// - a new name, or an existing file with --force, is written under a hidden
//   temporary name beside it (".vtg-XXXXXX", made with mkstemp, so it fits
//   wherever the name itself fits) and renamed over it once complete: a
//   failure or a signal leaves the name as it was;
// - an existing file is never replaced without --force, not even one that
//   appears while we work: the last rename refuses to replace it (with
//   --force it replaces that one too); the file that replaces it keeps its
//   mode, and its owner and group where the tool may set them (as root);
// - a symbolic link is followed: the file it names is written, the link stays;
// - a device or FIFO (/dev/null, /dev/stdout, a named pipe; under Windows
//   NUL, CON, COM1 and the other device names, and \\.\ paths) is
//   written in place, with no temporary; so is a descriptor the tool was
//   started with (/dev/stdout, /dev/fd/N), whatever it is open on, written
//   through that very descriptor; a block device, a socket or a folder where
//   a file is wanted is refused;
// - the output is never one of the run's inputs, told by the files'
//   identity (device and inode), not their names;
// - a folder of pictures must be new, or an existing empty folder. A new
//   one is made under a temporary name and renamed once complete; an
//   existing one is written into, never replaced (it keeps its inode, owner,
//   mode and mount): its files wait in a hidden folder inside it and move
//   out once all are written, so a failure or a signal leaves it as empty
//   as it was.
// Failures once the work has begun (a full disk, a write error) are
// RunError, exit status 1. The temporary is registered with the signal
// handler (host/platform/interrupt.h), so every signal that ends the tool
// removes it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vortiga {

// A file the run reads, named in the refusal should an output be it.
struct NamedInput {
  std::string what;  // "audio file", "snapshot", ...
  std::string path;
};

struct OutputRules {
  bool force = false;  // an existing file may be replaced
  std::vector<NamedInput> inputs;
};

struct OutputTarget {
  std::string name;       // as given, for messages
  std::string path;       // where it lands, symbolic links followed
  bool folder = false;    // a folder of files, not a file
  bool inPlace = false;   // a device, FIFO or descriptor, written directly
  bool replaces = false;  // an existing file (--force) or empty folder
  unsigned mode = 0666;   // of the finished file or folder
  int descriptor = -1;    // the one of ours `path` names (/dev/stdout: 1), or -1
  bool force = false;     // a file that appears meanwhile may be replaced too
  bool seekable = true;   // false for a FIFO, pipe or socket: written straight through
  long owner = -1, group = -1;  // a replaced file's, kept where we may; -1 for a new one
};

// Throws HostError when `name` may not be written under `rules`.
OutputTarget CheckOutputFile(const std::string& name, const OutputRules& rules);
// `name` may end in '/'.
OutputTarget CheckOutputFolder(const std::string& name, const OutputRules& rules);

// Whether `name` is written in place (a device, a FIFO, one of our
// descriptors), so that its name says nothing of what is written to it.
bool IsWrittenInPlace(const std::string& name);

// Throws HostError when two outputs of one run land on the same file.
void CheckDistinctOutputs(std::span<const OutputTarget> targets);

// An output on its way, from the start of its writing to its commit.
class PendingOutput {
 public:
  // Makes the temporary (or, for a file written in place by us, opens the
  // target; `byProgram` leaves that to the program handed WritePath()).
  // Throws RunError when it cannot.
  explicit PendingOutput(OutputTarget target, bool byProgram = false);
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  ~PendingOutput();  // removes the temporary unless committed

  // Where a writer of its own writes: the temporary file or folder, or the
  // target itself when it is written in place.
  const std::string& WritePath() const { return writePath_; }
  const OutputTarget& Target() const { return target_; }

  // Appends to the file; throws RunError.
  void Write(std::span<const std::uint8_t> bytes);
  // Adds file `name` to the folder; throws RunError. Until the commit it
  // is in the temporary folder.
  void WriteMember(const std::string& name, std::span<const std::uint8_t> bytes);
  // Gives the output its name; throws RunError.
  void Commit();

 private:
  void MoveMembersOut();

  OutputTarget target_;
  std::string writePath_;
  std::vector<std::string> members_;  // written into the folder's temporary
  std::vector<std::string> moved_;    // out of it, into an existing folder
  int descriptor_ = -1;
  int ticket_ = -1;  // the signal handler's
  bool committed_ = false;
};

// The whole file at once, written and committed.
void WriteOutput(const OutputTarget& target, std::span<const std::uint8_t> bytes);

// A scratch file in the system's temporary folder, named like `name`: a
// PendingOutput of it is never committed, and goes when it does.
OutputTarget ScratchTarget(const std::string& name);

}  // namespace vortiga
