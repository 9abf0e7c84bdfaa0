// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/video/ffmpeg_process.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "host/host_error.h"
#include "host/platform/child_process.h"
#include "host/platform/files.h"
#include "host/platform/interrupt.h"

namespace vortiga {

namespace {

constexpr std::size_t kFramePipeRoom = 8 << 20;  // a few frames in flight, so drawing and encoding overlap
constexpr std::size_t kSoundPipeRoom = 1 << 20;

// Words that mark a line saying what went wrong, not only where.
constexpr const char* kErrorWords[] = {"error",     "invalid",   "not support", "unsupported", "could not",
                                       "cannot",    "unable",    "failed",      "no space",    "denied",
                                       "too large", "not found", "unknown"};

bool NamesAnError(const std::string& line) {
  std::string lower = line;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return std::any_of(std::begin(kErrorWords), std::end(kErrorWords),
                     [&](const char* word) { return lower.find(word) != std::string::npos; });
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// "[mp4 @ 0x55cfd62ac940] muxer ..." reads "mp4: muxer ...": the address is of no use to anyone.
std::string WithoutAddress(const std::string& line) {
  const std::size_t at = line.find(" @ 0x"), end = line.find("] ");
  if (!line.starts_with('[') || at == std::string::npos || end == std::string::npos || at > end) return line;
  return line.substr(1, at - 1) + ": " + line.substr(end + 2);
}

std::string Reason(const FfmpegProcess& process) {
  return FfmpegReason(ReadFromStart(process.log), process.outputPath, process.outputName);
}

[[noreturn]] void Stopped(FfmpegProcess& process, const char* taking) {
  ForgetChild(process.killTicket);
  const ChildEnd end = WaitForChild(process.pid);
  if (end.ended) process.pid = -1;
  ThrowIfInterrupted();  // the destructor kills it, if it still runs
  throw RunError(std::string("ffmpeg stopped while taking ") + taking + " (" + end.how +
                 "): " + Reason(process));
}

// Writes what the pipe takes now; false when it is full.
bool WriteSome(FfmpegProcess& process, int fd, const char*& bytes, std::size_t& size, const char* what) {
  const long written = WriteWithoutWaiting(fd, bytes, size);
  if (written < 0) Stopped(process, what);
  if (written == 0) return false;
  bytes += written;
  size -= std::size_t(written);
  return true;
}

std::size_t PendingSound(const FfmpegProcess& process) {
  return process.pendingSound.size() - process.pendingFrom;
}

bool SoundLeft(const FfmpegProcess& process) { return process.sound >= 0; }

// Pulls sound while none is pending and writes what the pipe takes; closes
// the pipe once the source is spent and all of it is written.
void WriteSomeSound(FfmpegProcess& process) {
  while (SoundLeft(process)) {
    if (PendingSound(process) == 0) {
      process.pendingSound.clear();
      process.pendingFrom = 0;
      if (!process.moreSound || !process.moreSound(process.pendingSound)) {
        CloseFile(process.sound);  // the end of the sound, for ffmpeg
        process.sound = -1;
        return;
      }
      continue;
    }
    const char* bytes = process.pendingSound.data() + process.pendingFrom;
    std::size_t size = PendingSound(process);
    const std::size_t before = size;
    const bool wrote = WriteSome(process, process.sound, bytes, size, "sound");
    process.pendingFrom += before - size;
    if (!wrote) return;  // the pipe is full
  }
}

// Waits until the frame pipe (if `frames`) or the sound pipe takes more;
// sees an interrupt.
void AwaitPipes(FfmpegProcess& process, bool frames) {
  int pipes[2];
  std::size_t count = 0;
  if (frames) pipes[count++] = process.input;
  if (SoundLeft(process)) pipes[count++] = process.sound;
  ThrowIfInterrupted();
  if (!AwaitWritable(std::span(pipes, count))) {
    throw RunError("cannot wait for ffmpeg: " + std::string(std::strerror(errno)));
  }
  ThrowIfInterrupted();
}

}  // namespace

std::string FfmpegReason(const std::string& messages, const std::string& path, const std::string& name) {
  std::istringstream lines(messages);
  std::string line, first, last;
  while (std::getline(lines, line)) {
    line = WithoutAddress(line);
    ReplaceAll(line, "file:" + path, name);
    ReplaceAll(line, path, name);
    // "Error initializing output stream 0:1 -- " ends where ffmpeg had nothing more to add.
    while (!line.empty() && std::string(" \t\r-").find(line.back()) != std::string::npos) line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (first.empty() && NamesAnError(line)) first = line;
    last = line;
  }
  if (last.empty()) return "no message";
  return first.empty() || first == last ? last : first + "; " + last;
}

FfmpegProcess::~FfmpegProcess() {
  ForgetChild(killTicket);
  if (input >= 0) CloseFile(input);
  if (sound >= 0) CloseFile(sound);
  if (pid > 0) KillChild(pid);
  if (log >= 0) CloseFile(log);
}

std::string FindFfmpeg() {
  std::string program = FindProgram("ffmpeg");
  if (program.empty())
    throw RunError("ffmpeg is not on PATH; a video needs it (Debian: apt-get install ffmpeg)");
  return program;
}

void StartFfmpeg(FfmpegProcess& process, const std::string& program,
                 const std::vector<std::string>& arguments,
                 std::function<bool(std::vector<char>&)> moreSound) {
  const bool withSound = bool(moreSound);
  process.moreSound = std::move(moreSound);
  process.log = MakeUnnamedFile(TemporaryFolder());
  if (process.log < 0)
    throw RunError("cannot make a temporary file for ffmpeg's messages: " +
                   std::string(std::strerror(errno)));

  ChildPipe frames, sound;
  if (!MakeChildPipe(frames, kFramePipeRoom))
    throw RunError("cannot make a pipe to ffmpeg: " + std::string(std::strerror(errno)));
  process.input = frames.ours;
  if (withSound) {
    if (!MakeChildPipe(sound, kSoundPipeRoom)) {
      CloseFile(frames.theirs);
      throw RunError("cannot make a pipe to ffmpeg: " + std::string(std::strerror(errno)));
    }
    process.sound = sound.ours;
  }

  const ChildDescriptor descriptors[] = {
      {kStandardInput, frames.theirs}, {kStandardError, process.log}, {3, sound.theirs}};
  int error = 0;
  process.pid = StartChild(program, arguments, std::span(descriptors).first(withSound ? 3 : 2), error);
  CloseFile(frames.theirs);
  if (withSound) CloseFile(sound.theirs);
  if (process.pid < 0) throw RunError("cannot start '" + program + "': " + std::strerror(error));
  process.killTicket = KillOnSignal(process.pid);
}

void FeedFfmpeg(FfmpegProcess& process, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ThrowIfInterrupted();
    WriteSomeSound(process);
    if (!WriteSome(process, process.input, bytes, size, "frames")) AwaitPipes(process, true);
  }
}

void FinishFfmpeg(FfmpegProcess& process) {
  CloseFile(process.input);
  process.input = -1;
  for (WriteSomeSound(process); SoundLeft(process); WriteSomeSound(process)) AwaitPipes(process, false);
  // Its output is open by now: once it ends, the signal handler has only
  // to remove it, and would kill nothing or, late, someone else. Should a
  // signal end the wait, ffmpeg dies with us.
  ForgetChild(process.killTicket);
  const ChildEnd end = WaitForChild(process.pid);
  if (end.ended) process.pid = -1;
  ThrowIfInterrupted();  // the destructor kills it, if it still runs
  if (!end.succeeded) throw RunError("ffmpeg failed (" + end.how + "): " + Reason(process));
}

}  // namespace vortiga
