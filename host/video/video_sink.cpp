#include "host/video/video_sink.h"

#include <vector>

#include "host/video/ffmpeg_process.h"
#include "host/video/yuv_frame.h"

namespace vortiga {

namespace {

struct VideoSink final : FrameSink {
  PendingOutput output;  // declared before ffmpeg, so ffmpeg is stopped before its file goes
  FfmpegProcess encoder;
  std::vector<std::uint8_t> yuv;

  explicit VideoSink(const OutputTarget& target) : output(target, true) {}
  void Take(std::int64_t, const FramePipeline& frame) override {
    ConvertToYuv420(frame.pixels, frame.size.width, frame.size.height, yuv);
    FeedFfmpeg(encoder, yuv.data(), yuv.size());
  }
  void Finish() override {
    FinishFfmpeg(encoder);
    output.Commit();
  }
};

}  // namespace

std::unique_ptr<FrameSink> MakeVideoSink(const VideoJob& job, const OutputTarget& target) {
  auto sink = std::make_unique<VideoSink>(target);
  VideoJob named = job;
  named.out = sink->output.WritePath();
  StartFfmpeg(sink->encoder, job.ffmpeg, FfmpegArguments(named));
  sink->yuv.resize(std::size_t(job.width) * std::size_t(job.height) * 3 / 2);
  return sink;
}

}  // namespace vortiga
