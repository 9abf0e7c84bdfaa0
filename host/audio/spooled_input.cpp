#include "host/audio/spooled_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/audio/audio_error.h"
#include "host/platform/interrupt.h"

namespace vortiga {

SpooledInput::~SpooledInput() {
  if (fd >= 0) close(fd);
}

std::shared_ptr<SpooledInput> SpoolInput(int fd, bool owned, const std::string& name) {
  struct Closer {
    int fd;
    bool owned;
    ~Closer() {
      if (owned) close(fd);
    }
  } closer{fd, owned};
  auto spool = std::make_shared<SpooledInput>();
  const char* folder = std::getenv("TMPDIR");
  std::string temporary = std::string(folder && *folder ? folder : "/tmp") + "/vortiga-input-XXXXXX";
  spool->fd = mkstemp(temporary.data());
  if (spool->fd < 0) {
    throw AudioError("cannot keep the audio of " + name + " in a temporary file: " + std::strerror(errno));
  }
  unlink(temporary.c_str());  // nothing to clean up, however we end
  spool->path = "/proc/self/fd/" + std::to_string(spool->fd);
  char chunk[1 << 16];
  std::uint64_t total = 0;
  for (;;) {
    ThrowIfInterrupted();
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw AudioError("cannot read audio from " + name + ": " + std::strerror(errno));
    total += std::uint64_t(got);
    if (total > kMostSpooledBytes) {
      throw AudioError("audio from " + name + " runs past 16 GiB; save it to a file and render that");
    }
    for (ssize_t written = 0; written < got;) {
      const ssize_t step = write(spool->fd, chunk + written, std::size_t(got - written));
      if (step < 0 && errno == EINTR) continue;
      if (step < 0) {
        throw AudioError("cannot keep the audio of " + name +
                         " in a temporary file: " + std::strerror(errno));
      }
      written += step;
    }
  }
  return spool;
}

}  // namespace vortiga
