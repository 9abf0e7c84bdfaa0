// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz harness for what our host reads from users' files. An input whose
// first byte is even is a sound file: decoded through libsndfile's virtual
// I/O (bit 1 clear) or by libavformat from a file (bit 1 set) and turned
// into the snapshots of a few video frames, as `vortiga render` does. An
// odd one is a pair of files for `vortiga frame`: a snapshot and a starting
// buffer, read from disk by the command itself.
//
// Either the input is taken, or it is refused with the error of its kind,
// one line naming the file; nothing else may happen (no crash, no hang, no
// leak, no other exception).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "host/audio/audio_error.h"
#include "host/audio/av_sound.h"
#include "host/audio/snapshot_stream.h"
#include "host/audio/sound_memory.h"
#include "host/cli/frame_command.h"
#include "host/host_error.h"

using namespace vortiga;

namespace {

const std::string kSoundName = "fuzz input";

struct Tail {
  const std::uint8_t* data;
  std::size_t size;
  std::uint32_t Take(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes && size > 0; ++i) v = v << 8 | data[--size];
    return v;
  }
};

// A refusal must be one line that names what was refused.
void CheckRefusal(const std::exception& e, const std::string& name) {
  const std::string message = e.what();
  if (message.find(name) == std::string::npos || message.find('\n') != std::string::npos) std::abort();
}

std::string ScratchFile(const char* what);
void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);

// libsndfile reads the bytes from memory; libavformat from a file of them.
SoundSource OpenSoundBytes(const Tail& tail, bool libav) {
  if (!libav) return OpenSoundMemory(std::span(tail.data, tail.size), kSoundName);
  const std::string path = ScratchFile("sound");
  WriteFile(path, std::span(tail.data, tail.size));
  return OpenAvSound(path, kSoundName);
}

void FuzzSound(Tail& tail, bool libav) {
  const auto fps = std::int64_t(tail.Take(1) % 240 + 1);
  const auto firstSample = std::int64_t(std::int16_t(tail.Take(2)));
  const std::uint32_t steps = tail.Take(4);
  SnapshotStream stream;
  try {
    stream = MakeSnapshotStream(OpenSoundBytes(tail, libav), fps, firstSample);
  } catch (const AudioError& e) {
    return CheckRefusal(e, kSoundName);
  }
  if (stream.source->frames <= 0 || stream.source->rate < 1000 || stream.source->channels < 1) std::abort();
  // Four frames, each a few frames past the last, as a render steps through them.
  std::int64_t n = 0;
  HostSnapshot snapshot{};
  try {
    for (int i = 0; i < 4; ++i) {
      n += steps >> (8 * i) & 0x3F;
      BuildSnapshot(stream, n, snapshot);
    }
  } catch (const AudioError& e) {
    CheckRefusal(e, kSoundName);
  }
}

std::string ScratchFile(const char* what) {
  return "/tmp/vortiga-fuzz-" + std::to_string(getpid()) + "-" + what;
}

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) std::abort();
}

std::uintmax_t FileSize(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) std::abort();
  return size;
}

// The frame command's refusals come in this order: the pitch, the snapshot's
// size, the starting buffer's size. Anything else must draw.
void FuzzFrameFiles(Tail& tail) {
  FrameOptions options;
  options.module = VORTIGA_MODULE_PATH;
  options.width = std::int8_t(tail.Take(1)) / 2;
  options.height = std::int8_t(tail.Take(1)) / 2;
  const std::uint32_t layout = tail.Take(2);
  if (layout & 1) options.pitch = std::int8_t(layout >> 8) / 2;
  const bool withBuffer = layout & 2;
  // The snapshot file takes 1264 ... 1327 bytes, around the 1296 needed; the
  // starting buffer the rest.
  const std::size_t split = std::min<std::size_t>(tail.size, 1264 + (layout >> 2 & 0x3F));
  options.snapshot = ScratchFile("snapshot");
  options.out = ScratchFile("out");
  WriteFile(options.snapshot, std::span(tail.data, split));
  if (withBuffer) {
    options.in = ScratchFile("in");
    WriteFile(*options.in, std::span(tail.data + split, tail.size - split));
  }

  const std::int32_t pitch = options.pitch.value_or(options.width > 0 ? options.width : 0);
  const std::uintmax_t words =
      options.height > 0 && pitch > 0 ? std::uintmax_t(options.height) * std::uintmax_t(pitch) : 0;
  std::string refusal;
  if (options.width > 0 && pitch < options.width) {
    refusal = "pitch";
  } else if (split < 1296) {
    refusal = options.snapshot;
  } else if (withBuffer && tail.size - split != words * 4) {
    refusal = *options.in;
  }
  std::remove(options.out.c_str());
  try {
    if (RunFrame(options) != 0) std::abort();
  } catch (const HostError& e) {
    if (refusal.empty()) std::abort();
    CheckRefusal(e, refusal);
    if (std::filesystem::exists(options.out)) std::abort();  // a refusal leaves no output behind
    return;
  }
  if (!refusal.empty() || FileSize(options.out) != words * 4) std::abort();
}

}  // namespace

static void RemoveScratchFiles() {
  for (const char* what : {"snapshot", "in", "out", "sound"}) std::remove(ScratchFile(what).c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // `vortiga frame` prints its result on every run.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  std::atexit(RemoveScratchFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Tail tail{data + 1, size - 1};
  if (data[0] & 1) {
    FuzzFrameFiles(tail);
  } else {
    FuzzSound(tail, data[0] & 2);
  }
  return 0;
}
