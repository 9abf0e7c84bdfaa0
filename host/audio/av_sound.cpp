// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/av_sound.h"
#include "host/audio/quiet_decoders.h"
#include "host/text.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "host/audio/audio_error.h"
#include "host/audio/sound_decoder.h"

namespace vortiga {

namespace {

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct FormatCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketCloser {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameCloser {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ResamplerCloser {
  void operator()(SwrContext* context) const { swr_free(&context); }
};

// One pass over the file's best audio stream, decoded frame after frame and
// converted to interleaved float at the stream's own rate and channels.
class AvDecoder final : public SoundDecoder {
 public:
  AvDecoder(const std::string& path, const std::string& name) : name_(name) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* format = nullptr;
    // "file:" so that a name like "http://..." or "concat:..." is only ever a file's name.
    const int opened = avformat_open_input(&format, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) throw UnknownContainer("cannot read audio file '" + name + "': " + ErrorText(opened));
    format_.reset(format);
    if (const int found = avformat_find_stream_info(format, nullptr); found < 0) {
      Fail("cannot read audio file '" + name + "': " + ErrorText(found));
    }
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ == AVERROR_STREAM_NOT_FOUND) Fail("'" + name + "' holds no audio stream");
    if (stream_ < 0 || codec == nullptr) {
      Fail("cannot decode the audio of '" + name +
           "': " + ErrorText(stream_ < 0 ? stream_ : AVERROR_DECODER_NOT_FOUND));
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      if (int(i) != stream_) format->streams[i]->discard = AVDISCARD_ALL;  // a video track is not decoded
    }
    codec_.reset(avcodec_alloc_context3(codec));
    const AVCodecParameters* parameters = format->streams[stream_]->codecpar;
    if (!codec_ || avcodec_parameters_to_context(codec_.get(), parameters) < 0) {
      Fail("cannot decode the audio of '" + name + "': out of memory");
    }
    if (const int ready = avcodec_open2(codec_.get(), codec, nullptr); ready < 0) {
      Fail("cannot decode the audio of '" + name + "' (" + codec->name + "): " + ErrorText(ready));
    }
    codecName_ = codec->name;
    rate_ = codec_->sample_rate;
    channels_ = codec_->ch_layout.nb_channels;
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!packet_ || !frame_) Fail("cannot decode the audio of '" + name + "': out of memory");
  }

  std::int64_t rate() const { return rate_; }

  // The length the container announces, in frames at the stream's rate; -1
  // where it announces none, or libavformat only guessed it from the bit rate.
  std::int64_t announcedFrames() const {
    const AVFormatContext& format = *format_;
    const AVStream& stream = *format.streams[stream_];
    if (format.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return -1;
    if (stream.duration > 0 && stream.duration != AV_NOPTS_VALUE) {
      return av_rescale_q(stream.duration, stream.time_base, AVRational{1, int(rate_)});
    }
    if (format.duration > 0 && format.duration != AV_NOPTS_VALUE) {
      return av_rescale_q(format.duration, AVRational{1, AV_TIME_BASE}, AVRational{1, int(rate_)});
    }
    return -1;
  }
  int channels() const { return channels_; }
  const std::string& codecName() const { return codecName_; }

  std::size_t Read(float* interleaved, std::size_t frames) override {
    std::size_t done = 0;
    while (done < frames) {
      if (held_ == used_ && !Refill()) break;
      const std::size_t take = std::min(frames - done, held_ - used_);
      const auto step = std::size_t(channels_);
      std::memcpy(interleaved + done * step, pending_.data() + used_ * step, take * step * sizeof(float));
      used_ += take;
      done += take;
    }
    return done;
  }

  bool Seek(std::int64_t) override { return false; }  // libavformat seeks to packets, not to samples

 private:
  [[noreturn]] static void Fail(const std::string& message) { throw AudioError(message); }

  // The next decoded frame into pending_; false at the end of the stream.
  bool Refill() {
    held_ = used_ = 0;
    while (!ended_) {
      const int received = avcodec_receive_frame(codec_.get(), frame_.get());
      if (received == 0) {
        Convert();
        av_frame_unref(frame_.get());
        if (held_ > 0) return true;
        continue;
      }
      if (received == AVERROR_EOF) {
        ended_ = true;
        break;
      }
      if (received != AVERROR(EAGAIN)) continue;  // a damaged frame is skipped, as players do
      if (flushed_) {
        ended_ = true;
        break;
      }
      const int read = av_read_frame(format_.get(), packet_.get());
      if (read < 0) {
        avcodec_send_packet(codec_.get(), nullptr);  // drains what the decoder still holds
        flushed_ = true;
        continue;
      }
      if (packet_->stream_index == stream_) avcodec_send_packet(codec_.get(), packet_.get());
      av_packet_unref(packet_.get());
    }
    return false;
  }

  void Convert() {
    AVFrame& frame = *frame_;
    if (frame.sample_rate != rate_ || frame.ch_layout.nb_channels != channels_) {
      Fail("the audio of '" + name_ + "' changes its sample rate or channels midway (" +
           std::to_string(frame.sample_rate) + " Hz, " + std::to_string(frame.ch_layout.nb_channels) +
           " channels); that is not supported");
    }
    if (!resampler_ || frame.format != inputFormat_) {
      SwrContext* made = nullptr;
      if (swr_alloc_set_opts2(&made, &frame.ch_layout, AV_SAMPLE_FMT_FLT, int(rate_), &frame.ch_layout,
                              AVSampleFormat(frame.format), int(rate_), 0, nullptr) < 0 ||
          swr_init(made) < 0) {
        swr_free(&made);
        Fail("cannot convert the audio of '" + name_ + "'");
      }
      resampler_.reset(made);
      inputFormat_ = frame.format;
    }
    pending_.resize(std::size_t(frame.nb_samples) * std::size_t(channels_));
    auto* out = reinterpret_cast<std::uint8_t*>(pending_.data());
    const int got = swr_convert(resampler_.get(), &out, frame.nb_samples,
                                const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    held_ = got > 0 ? std::size_t(got) : 0;
  }

  std::string name_, codecName_;
  std::unique_ptr<AVFormatContext, FormatCloser> format_;
  std::unique_ptr<AVCodecContext, CodecCloser> codec_;
  std::unique_ptr<AVPacket, PacketCloser> packet_;
  std::unique_ptr<AVFrame, FrameCloser> frame_;
  std::unique_ptr<SwrContext, ResamplerCloser> resampler_;
  int inputFormat_ = -1;
  int stream_ = -1;
  std::int64_t rate_ = 0;
  int channels_ = 0;
  bool flushed_ = false, ended_ = false;
  std::vector<float> pending_;
  std::size_t held_ = 0, used_ = 0;
};

// One rule for every decoder: a file that decodes to less than its header
// announces is refused as truncated, as libsndfile's are. The container's
// count is allowed what encoders add and drop at the ends (AAC's priming,
// a last packet's padding) and a length rounded to milliseconds: a few
// thousand frames, or half a percent of a long file.
void CheckWhole(std::int64_t decoded, std::int64_t announced, std::int64_t rate, const std::string& name) {
  if (announced <= 0 || decoded + std::max<std::int64_t>(8192, announced / 200) >= announced) return;
  throw AudioError("audio file '" + name + "' is truncated or damaged: decoding stops at " +
                   Seconds(double(decoded) / double(rate)) + " of the " + Seconds(double(announced) / double(rate)) +
                   " it announces");
}

}  // namespace

SoundSource OpenAvSound(const std::string& path, const std::string& name, std::int64_t knownFrames) {
  QuietDecoders();  // refusals are ours to word, in one line
  std::int64_t frames = knownFrames;
  if (frames < 0) {
    frames = 0;
    AvDecoder counting(path, name);
    CheckSoundRate(counting.rate(), name);
    std::vector<float> scratch(4096 * std::size_t(std::max(1, counting.channels())));
    for (std::size_t got; (got = counting.Read(scratch.data(), 4096)) > 0;) frames += std::int64_t(got);
    CheckWhole(frames, counting.announcedFrames(), counting.rate(), name);
  }
  auto decoder = std::make_shared<AvDecoder>(path, name);
  SoundSource source;
  source.name = name;
  source.rate = decoder->rate();
  source.channels = decoder->channels();
  source.frames = frames;
  source.decoderName = "libavcodec " + decoder->codecName();
  source.decoder = std::move(decoder);
  CheckSoundSource(source);
  return source;
}

}  // namespace vortiga
