#include "host/render/picture_sinks.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "host/host_error.h"
#include "host/io/file_io.h"
#include "host/io/png_file.h"
#include "host/io/temporary_output.h"

namespace vortiga {

namespace {

struct PictureSequenceSink final : FrameSink {
  TemporaryOutput output;

  void Take(std::int64_t n, const FramePipeline& frame) override {
    try {
      WritePng((std::filesystem::path(output.temporary) / PictureName(n)).string(), frame.pixels,
               frame.size.width, frame.size.height, frame.size.width);
    } catch (const HostError& e) {
      throw RunError(e.what());  // a full disk midway is no fault of the input
    }
  }
  void Finish() override { CommitOutput(output); }
};

struct StillSink final : FrameSink {
  StillJob job;
  std::vector<std::uint32_t> last;
  FrameSize size;

  bool Takes(std::int64_t n) const override { return n == job.frame; }
  void Prepared(std::int64_t n, const HostSnapshot& snapshot,
                std::span<const std::uint32_t> pixels) override {
    if (n != job.frame) return;
    if (job.snapshotOut) {
      WriteFileAtomically(*job.snapshotOut, reinterpret_cast<const std::uint8_t*>(&snapshot),
                          sizeof snapshot);
    }
    if (job.bufferOut) {
      const std::vector<std::uint8_t> bytes = WordsToBytes({pixels.begin(), pixels.end()});
      WriteFileAtomically(*job.bufferOut, bytes.data(), bytes.size());
    }
  }
  void Take(std::int64_t, const FramePipeline& frame) override {
    last = frame.pixels;
    size = frame.size;
  }
  void Finish() override { WritePng(job.out, last, size.width, size.height, size.width); }
};

}  // namespace

std::unique_ptr<FrameSink> MakePictureSequenceSink(const std::string& folder) {
  auto sink = std::make_unique<PictureSequenceSink>();
  PrepareTemporaryFolder(sink->output, folder);
  return sink;
}

std::unique_ptr<FrameSink> MakeStillSink(const StillJob& job) {
  auto sink = std::make_unique<StillSink>();
  sink->job = job;
  return sink;
}

std::string PictureName(long long n) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06lld.png", n);
  return name;
}

}  // namespace vortiga
