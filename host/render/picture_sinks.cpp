// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/render/picture_sinks.h"

#include <cstdio>
#include <vector>

#include "host/io/file_io.h"
#include "host/io/png_file.h"

namespace vortiga {

namespace {

// Each frame is encoded and written as it arrives, so memory use does not grow with the length of
// the sequence; only Finish commits the folder.
struct PictureSequenceSink final : FrameSink {
  PendingOutput folder;

  explicit PictureSequenceSink(const OutputTarget& target) : folder(target) {}
  void Take(std::int64_t n, const FramePipeline& frame) override {
    folder.WriteMember(PictureName(n),
                       EncodePng(frame.pixels, frame.size.width, frame.size.height, frame.size.width));
  }
  void Finish() override { folder.Commit(); }
};

struct StillSink final : FrameSink {
  StillJob job;
  std::optional<PendingOutput> snapshot, buffer;
  std::vector<std::uint32_t> last;
  FrameSize size;

  bool Takes(std::int64_t n) const override { return n == job.frame; }
  // Runs for every frame the loop prepares, not just the one taken, because on a kept or faded
  // background the earlier frames are drawn too; hence its own check of n.
  void Prepared(std::int64_t n, const HostSnapshot& record, std::span<const std::uint32_t> pixels) override {
    if (n != job.frame) return;
    if (job.snapshotOut) {
      snapshot.emplace(*job.snapshotOut);
      snapshot->Write({reinterpret_cast<const std::uint8_t*>(&record), sizeof record});
    }
    if (job.bufferOut) {
      buffer.emplace(*job.bufferOut);
      buffer->Write(WordsToBytes({pixels.begin(), pixels.end()}));
    }
  }
  void Take(std::int64_t, const FramePipeline& frame) override {
    // Copied, since encoding waits for Finish and the pipeline's buffer is only borrowed here.
    last = frame.pixels;
    size = frame.size;
  }
  // The picture is encoded and committed first, so if that throws, neither the snapshot nor the
  // buffer is committed.
  void Finish() override {
    PendingOutput picture(job.out);
    picture.Write(EncodePng(last, size.width, size.height, size.width));
    picture.Commit();
    if (snapshot) snapshot->Commit();
    if (buffer) buffer->Commit();
  }
};

}  // namespace

std::unique_ptr<FrameSink> MakePictureSequenceSink(const OutputTarget& folder) {
  return std::make_unique<PictureSequenceSink>(folder);
}

std::unique_ptr<FrameSink> MakeStillSink(const StillJob& job) {
  auto sink = std::make_unique<StillSink>();
  sink->job = job;
  return sink;
}

std::string PictureName(long long n) {
  char name[32];
  // Six digits is a minimum: 42 gives frame-000042.png, while 1234567 keeps all seven digits.
  std::snprintf(name, sizeof name, "frame-%06lld.png", n);
  return name;
}

}  // namespace vortiga
