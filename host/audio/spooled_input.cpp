// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/spooled_input.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/audio/audio_error.h"
#include "host/host_error.h"
#include "host/platform/files.h"
#include "host/platform/interrupt.h"

namespace vortiga {

// Copies a descriptor to its end into an unnamed temporary file, 64 KiB at a time, and returns a
// shared owner of the copy. The destructor closes the copy's descriptor, with -1 standing for one
// never opened. The path is derived from that descriptor, so a decoder must open it while the
// owner is alive.
SpooledInput::~SpooledInput() {
  if (fd >= 0) CloseFile(fd);
}

std::shared_ptr<SpooledInput> SpoolInput(int fd, bool owned, const std::string& name) {
  // Closes an owned input on every way out, the throws included; a descriptor that is not owned
  // stays open for the caller.
  struct Closer {
    int fd;
    bool owned;
    ~Closer() {
      if (owned) CloseFile(fd);
    }
  } closer{fd, owned};
  auto spool = std::make_shared<SpooledInput>();
  spool->fd = MakeUnnamedFile(TemporaryFolder());  // nothing to clean up, however we end
  if (spool->fd < 0) {
    throw AudioError("cannot keep the audio of " + name + " in a temporary file: " + std::strerror(errno));
  }
  spool->path = DescriptorPath(spool->fd);
  char chunk[1 << 16];
  for (;;) {
    // Checked before each read, so a read broken off by a signal comes back here through the
    // continue below.
    ThrowIfInterrupted();
    const long got = ReadSome(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;  // the signal, seen above
    if (got < 0) throw AudioError("cannot read audio from " + name + ": " + std::strerror(errno));
    spool->bytes += std::uint64_t(got);
    // Counted before the write, so the chunk that crosses the limit is never stored; exactly 16
    // GiB still passes.
    if (spool->bytes > kMostSpooledBytes) {
      throw AudioError("audio from " + name + " runs past 16 GiB; save it to a file and render that");
    }
    if (!WriteAll(spool->fd, chunk, std::size_t(got))) {
      ThrowIfInterrupted();
      // A full disk or `ulimit -f` reached: a failure while running, not bad input.
      throw RunError("cannot keep the audio of " + name + " in a temporary file in '" + TemporaryFolder() +
                     "': " + std::strerror(errno));
    }
  }
  return spool;
}

}  // namespace vortiga
