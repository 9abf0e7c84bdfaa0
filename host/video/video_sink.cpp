// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/video/video_sink.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/video/ffmpeg_process.h"
#include "host/video/yuv_frame.h"

namespace vortiga {

namespace {

constexpr std::size_t kSoundChunk = 4096;  // frames pulled at a time

struct VideoSink final : FrameSink {
  PendingOutput output;  // declared before ffmpeg, so ffmpeg is stopped before its file goes
  FfmpegProcess encoder;
  bool rgb = false;
  std::vector<std::uint8_t> yuv;

  explicit VideoSink(const OutputTarget& target) : output(target, true) {}
  void Take(std::int64_t, const FramePipeline& frame) override {
    if (rgb) {
      FeedFfmpeg(encoder, frame.pixels.data(), frame.pixels.size() * sizeof(std::uint32_t));
      return;
    }
    ConvertToYuv420(frame.pixels, frame.size.width, frame.size.height, yuv);
    FeedFfmpeg(encoder, yuv.data(), yuv.size());
  }
  void Finish() override {
    FinishFfmpeg(encoder);
    output.Commit();
  }
};

// What an encoder can take: a damaged or a hand-made float file may hold
// NaN, infinities or 1e30, on which ffmpeg's encoders fail (AAC: "Error
// submitting audio frame"). Full scale, as the picture clamps them; NaN is
// silence there as here.
float Encodable(float sample) {
  if (std::isnan(sample)) return 0.0f;
  return std::clamp(sample, -1.0f, 1.0f);
}

// The pull as ffmpeg's sound input takes it: interleaved float, native order.
std::function<bool(std::vector<char>&)> InterleavedSound(SoundPull pull) {
  struct Chunk {
    std::vector<float> left = std::vector<float>(kSoundChunk), right = std::vector<float>(kSoundChunk);
  };
  return [pull = std::move(pull), chunk = std::make_shared<Chunk>()](std::vector<char>& out) {
    const std::size_t got = pull(chunk->left, chunk->right);
    if (got == 0) return false;
    out.resize(got * 2 * sizeof(float));
    auto* samples = reinterpret_cast<float*>(out.data());
    for (std::size_t i = 0; i < got; ++i) {
      samples[2 * i] = Encodable(chunk->left[i]);
      samples[2 * i + 1] = Encodable(chunk->right[i]);
    }
    return true;
  };
}

}  // namespace

std::unique_ptr<FrameSink> MakeVideoSink(const VideoJob& job, const OutputTarget& target, SoundPull sound) {
  auto sink = std::make_unique<VideoSink>(target);
  VideoJob named = job;
  named.out = sink->output.WritePath();
  named.seekable = target.seekable;
  sink->encoder.outputPath = named.out;  // its messages name the user's file, not our temporary
  sink->encoder.outputName = target.name;
  sink->rgb = SendsRgb(job.encoding);
  StartFfmpeg(sink->encoder, job.ffmpeg, FfmpegArguments(named),
              job.soundRate > 0 ? InterleavedSound(std::move(sound)) : nullptr);
  if (!sink->rgb) sink->yuv.resize(std::size_t(job.width) * std::size_t(job.height) * 3 / 2);
  return sink;
}

}  // namespace vortiga
