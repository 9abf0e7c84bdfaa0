// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/io/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/host_error.h"
#include "host/platform/files.h"
#include "host/platform/interrupt.h"

namespace vortiga {

namespace fs = std::filesystem;

namespace {

constexpr int kMostLinks = 40;  // as the kernel's own limit

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// Trouble with the name itself (a missing folder, no permission, a name
// too long) is the user's to mend; anything else, a full disk above all,
// is a failure while running.
[[noreturn]] void ThrowFileError(const std::string& message, int error) {
  const std::string line = message + ": " + std::strerror(error);
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case ENXIO:
    case ENAMETOOLONG:
    case ELOOP:
      throw HostError(line);
    default:
      throw RunError(line);
  }
}

// A write or open that failed because a signal ended its wait says so, as
// the frame loop does when it sees the signal.
[[noreturn]] void ThrowWriteError(const std::string& message, int error) {
  if (error == EINTR) ThrowIfInterrupted();
  ThrowFileError(message, error);
}

// Where a chain of symbolic links ends: a path, or one of our descriptors.
struct Followed {
  fs::path path;
  int descriptor = -1;
};

// The number N of /dev/fd/N, /proc/self/fd/N or /proc/PID/fd/N for our own
// PID, or -1. Those "links" lead to the open file itself (a pipe, a
// terminal, a file the shell opened), which has no name to rename over.
int DescriptorNamed(const fs::path& path) {
  const std::string text = path.lexically_normal().string();
  for (const std::string& folder : {std::string("/dev/fd/"), std::string("/proc/self/fd/")}) {
    if (!text.starts_with(folder)) continue;
    const std::string number = text.substr(folder.size());
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
      return -1;
    const int descriptor = std::stoi(number);
    return DescriptorPath(descriptor).empty() ? -1 : descriptor;
  }
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (!DescriptorPath(descriptor).empty() && text == DescriptorPath(descriptor)) return descriptor;
  }
  return -1;
}

Followed FollowLinks(const std::string& name) {
  fs::path at(name);
  for (int hops = 0; hops < kMostLinks; ++hops) {
    if (const int descriptor = DescriptorNamed(at); descriptor >= 0) return {at, descriptor};
    std::error_code ec;
    if (fs::symlink_status(at, ec).type() != fs::file_type::symlink) return {at};
    const fs::path to = fs::read_symlink(at, ec);
    if (ec) return {at};
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  throw HostError("cannot write output " + Quoted(name) + ": too many levels of symbolic links");
}

void CheckFolderOf(const fs::path& path, const std::string& name) {
  const fs::path parent = path.parent_path();
  const std::string where = parent.empty() ? "." : parent.string();
  std::error_code ec;
  if (!fs::is_directory(where, ec)) {
    throw HostError("output folder " + Quoted(where) + " for " + Quoted(name) + " does not exist");
  }
  if (!CanWriteInto(where)) {
    throw HostError("output folder " + Quoted(where) + " for " + Quoted(name) + " is not writable");
  }
}

void CheckNotAnInput(const fs::path& path, const std::string& name, const OutputRules& rules) {
  for (const NamedInput& input : rules.inputs) {
    std::error_code ec;
    if (fs::equivalent(path, input.path, ec)) {
      throw HostError("output " + Quoted(name) + " is the " + input.what + " " + Quoted(input.path) +
                      " itself; name another output");
    }
  }
}

unsigned ModeOf(const fs::path& path) {
  std::error_code ec;
  return unsigned(fs::status(path, ec).permissions() & fs::perms::mask);
}

}  // namespace

OutputTarget CheckOutputFile(const std::string& name, const OutputRules& rules) {
  if (name.empty()) throw HostError("an output needs a name");
  if (name.ends_with('/')) throw HostError("output " + Quoted(name) + " names a folder; a file is wanted");
  const Followed followed = FollowLinks(name);
  const fs::path& path = followed.path;
  OutputTarget target{name, path.string(), false, false, false, NewFileMode(false), -1};
  target.force = rules.force;
  if (IsDeviceName(path.string())) {  // Windows' NUL, CON, COM1, \\.\...: no file to rename over
    target.inPlace = true;
    return target;
  }
  std::error_code ec;
  const fs::file_type type = fs::status(path, ec).type();
  if (type != fs::file_type::not_found) CheckNotAnInput(path, name, rules);
  target.seekable = type != fs::file_type::fifo && type != fs::file_type::socket;
  if (followed.descriptor >= 0 && type != fs::file_type::not_found && type != fs::file_type::directory) {
    target.inPlace = true;
    target.descriptor = followed.descriptor;
    target.path = DescriptorPath(followed.descriptor);
    return target;
  }
  switch (type) {
    case fs::file_type::not_found:
      CheckFolderOf(path, name);
      return target;
    case fs::file_type::regular:
      if (!rules.force) throw HostError("output " + Quoted(name) + " exists; --force replaces it");
      CheckFolderOf(path, name);
      target.replaces = true;
      target.mode = ModeOf(path);
      {
        const FileOwner owner = OwnerOf(path.string());
        target.owner = owner.user;
        target.group = owner.group;
      }
      return target;
    case fs::file_type::character:
    case fs::file_type::fifo:
      target.inPlace = true;
      return target;
    case fs::file_type::directory:
      throw HostError("output " + Quoted(name) + " is a folder; a file is wanted");
    case fs::file_type::block:
      throw HostError("output " + Quoted(name) + " is a block device; vortiga writes no disks");
    case fs::file_type::socket:
      throw HostError("output " + Quoted(name) + " is a socket; a file, device or FIFO is wanted");
    default:
      throw HostError("cannot write output " + Quoted(name) + ": " +
                      (ec ? ec.message() : std::string("not a file")));
  }
}

bool IsWrittenInPlace(const std::string& name) {
  const Followed followed = FollowLinks(name);
  if (IsDeviceName(followed.path.string())) return true;
  std::error_code ec;
  const fs::file_type type = fs::status(followed.path, ec).type();
  if (followed.descriptor >= 0) return type != fs::file_type::not_found && type != fs::file_type::directory;
  return type == fs::file_type::character || type == fs::file_type::fifo;
}

OutputTarget CheckOutputFolder(const std::string& name, const OutputRules& rules) {
  std::string folder = name;
  while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();  // "frames/" names "frames"
  const fs::path path = FollowLinks(folder).path;
  OutputTarget target{name, path.string(), true, false, false, NewFileMode(true), -1};
  std::error_code ec;
  const fs::file_type type = fs::status(path, ec).type();
  if (type != fs::file_type::not_found) CheckNotAnInput(path, name, rules);
  if (type == fs::file_type::directory && fs::is_empty(path, ec) && !ec) {
    target.replaces = true;
    target.mode = ModeOf(path);
  } else if (type != fs::file_type::not_found) {
    throw HostError("output folder " + Quoted(name) + " exists and is not an empty folder");
  }
  // An existing folder is written into: its own permission is what counts,
  // not its parent's; a new one is made in its parent.
  if (!target.replaces) {
    CheckFolderOf(path, name);
  } else if (!CanWriteInto(path.string())) {
    throw HostError("output folder " + Quoted(name) + " is not writable");
  }
  return target;
}

void CheckDistinctOutputs(std::span<const OutputTarget> targets) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    for (std::size_t j = i + 1; j < targets.size(); ++j) {
      const OutputTarget &a = targets[i], &b = targets[j];
      if (a.inPlace && b.inPlace) continue;  // two outputs may well both go to /dev/null
      std::error_code ec;
      const bool same = fs::equivalent(a.path, b.path, ec) || fs::absolute(a.path, ec).lexically_normal() ==
                                                                  fs::absolute(b.path, ec).lexically_normal();
      if (same)
        throw HostError("outputs " + Quoted(a.name) + " and " + Quoted(b.name) + " are the same file");
    }
  }
}

PendingOutput::PendingOutput(OutputTarget target, bool byProgram) : target_(std::move(target)) {
  const std::string cannot = "cannot write output " + Quoted(target_.name);
  if (target_.inPlace) {
    writePath_ = target_.path;
    if (!byProgram) {
      descriptor_ =
          target_.descriptor >= 0 ? DuplicateDescriptor(target_.descriptor) : OpenForWriting(writePath_);
      if (descriptor_ < 0) ThrowWriteError(cannot, errno);
    }
    return;
  }
  // An existing folder is written into, never replaced: it keeps its inode,
  // owner, mode and mount, and the shell that stands in it stays there.
  // Its pictures wait in a hidden folder inside it and move out at the end.
  const fs::path parent =
      target_.folder && target_.replaces ? fs::path(target_.path) : fs::path(target_.path).parent_path();
  // Hidden, short, and never taken for a finished file by its extension.
  writePath_ = (parent / ".vtg-XXXXXX").string();
  if (target_.folder) {
    if (!MakeUniqueFolder(writePath_)) ThrowFileError(cannot, errno);
  } else {
    descriptor_ = MakeUniqueFile(writePath_);
    if (descriptor_ < 0) ThrowFileError(cannot, errno);
  }
  ticket_ = RemoveOnSignal(writePath_, target_.folder);
  if (byProgram && descriptor_ >= 0) {
    CloseFile(descriptor_);  // the program opens it again
    descriptor_ = -1;
  }
}

PendingOutput::~PendingOutput() {
  if (descriptor_ >= 0) CloseFile(descriptor_);
  if (committed_ || target_.inPlace) return;
  std::error_code ignored;
  for (const std::string& name : moved_) fs::remove(fs::path(target_.path) / name, ignored);
  fs::remove_all(writePath_, ignored);
  ForgetRemoval(ticket_);
}

void PendingOutput::Write(std::span<const std::uint8_t> bytes) {
  if (!WriteAll(descriptor_, bytes.data(), bytes.size())) {
    const int error = errno;
    if (error == EINTR) ThrowIfInterrupted();
    throw RunError("cannot write output " + Quoted(target_.name) + ": " + std::strerror(error));
  }
}

void PendingOutput::WriteMember(const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::string path = (fs::path(writePath_) / name).string();
  const int descriptor = CreateNewFile(path);
  const bool written = descriptor >= 0 && WriteAll(descriptor, bytes.data(), bytes.size());
  const int error = errno;
  if (descriptor >= 0 && !CloseFile(descriptor) && written) {
    throw RunError("cannot write " + Quoted(name) + " in output folder " + Quoted(target_.name) + ": " +
                   std::strerror(errno));
  }
  if (!written) {
    if (error == EINTR) ThrowIfInterrupted();
    throw RunError("cannot write " + Quoted(name) + " in output folder " + Quoted(target_.name) + ": " +
                   std::strerror(error));
  }
  members_.push_back(name);
}

// The pictures out of their hidden folder into the existing one, each only
// where no file of that name is; should one be there, the ones moved go again.
void PendingOutput::MoveMembersOut() {
  for (const std::string& name : members_) {
    const fs::path from = fs::path(writePath_) / name, to = fs::path(target_.path) / name;
    if (!RenameFile(from.string(), to.string(), false)) {
      const int error = errno;
      if (error == EEXIST) {
        throw RunError("'" + name + "' appeared in output folder " + Quoted(target_.name) +
                       " while it was written; not replaced");
      }
      throw RunError("cannot write " + Quoted(name) + " in output folder " + Quoted(target_.name) + ": " +
                     std::strerror(error));
    }
    moved_.push_back(name);
  }
  std::error_code ignored;
  fs::remove(writePath_, ignored);
}

void PendingOutput::Commit() {
  const std::string cannot = "cannot write output " + Quoted(target_.name);
  if (descriptor_ >= 0) {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (!CloseFile(descriptor)) throw RunError(cannot + ": " + std::strerror(errno));
  }
  if (target_.folder && target_.replaces) {
    MoveMembersOut();
    ForgetRemoval(ticket_);
  } else if (!target_.inPlace) {
    std::error_code ignored;  // a file system without permissions keeps its own
    if (target_.replaces && !target_.folder) GiveTo(writePath_, {target_.owner, target_.group});
    fs::permissions(writePath_, fs::perms(target_.mode), ignored);  // after: a chown drops set-user-ID
    // --force replaces a file that appeared meanwhile as it would one there before.
    const bool replace = target_.replaces || (target_.force && !target_.folder);
    if (!RenameFile(writePath_, target_.path, replace)) {
      if (errno == EEXIST || errno == ENOTEMPTY) {
        throw RunError("output " + Quoted(target_.name) + " appeared while it was written; not replaced" +
                       (target_.folder ? "" : " (--force replaces it)"));
      }
      throw RunError(cannot + ": " + std::strerror(errno));
    }
    ForgetRemoval(ticket_);
  }
  committed_ = true;
}

void WriteOutput(const OutputTarget& target, std::span<const std::uint8_t> bytes) {
  PendingOutput output(target);
  output.Write(bytes);
  output.Commit();
}

}  // namespace vortiga

namespace vortiga {

OutputTarget ScratchTarget(const std::string& name) {
  const fs::path path = fs::path(TemporaryFolder()) / name;
  return {path.string(), path.string(), false, false, false, NewFileMode(false), -1};
}

}  // namespace vortiga
