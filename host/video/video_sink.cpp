#include "host/video/video_sink.h"

#include <vector>

#include "host/video/ffmpeg_process.h"
#include "host/video/yuv_frame.h"

namespace vortiga {

namespace {

struct FfmpegVideoSink final : VideoSink {
  PendingOutput output;  // declared before ffmpeg, so ffmpeg is stopped before its file goes
  FfmpegProcess encoder;
  bool rgb = false;
  std::vector<std::uint8_t> yuv;
  std::vector<float> interleaved;
  std::function<void()> beforeFinish;

  explicit FfmpegVideoSink(const OutputTarget& target) : output(target, true) {}
  void Take(std::int64_t, const FramePipeline& frame) override {
    if (rgb) {
      FeedFfmpeg(encoder, frame.pixels.data(), frame.pixels.size() * sizeof(std::uint32_t));
      return;
    }
    ConvertToYuv420(frame.pixels, frame.size.width, frame.size.height, yuv);
    FeedFfmpeg(encoder, yuv.data(), yuv.size());
  }
  void TakeSound(std::span<const float> left, std::span<const float> right) override {
    interleaved.resize(2 * left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
      interleaved[2 * i] = left[i];
      interleaved[2 * i + 1] = right[i];
    }
    FeedSound(encoder, interleaved.data(), interleaved.size() * sizeof(float));
  }
  void Finish() override {
    if (beforeFinish) beforeFinish();
    FinishFfmpeg(encoder);
    output.Commit();
  }
};

}  // namespace

std::unique_ptr<VideoSink> MakeVideoSink(const VideoJob& job, const OutputTarget& target,
                                         std::function<void()> beforeFinish) {
  auto sink = std::make_unique<FfmpegVideoSink>(target);
  VideoJob named = job;
  named.out = sink->output.WritePath();
  sink->rgb = SendsRgb(job.encoding);
  sink->beforeFinish = std::move(beforeFinish);
  StartFfmpeg(sink->encoder, job.ffmpeg, FfmpegArguments(named), job.soundRate > 0);
  if (!sink->rgb) sink->yuv.resize(std::size_t(job.width) * std::size_t(job.height) * 3 / 2);
  return sink;
}

}  // namespace vortiga
