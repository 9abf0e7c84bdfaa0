// SPDX-License-Identifier: GPL-2.0-or-later
// host: the ffmpeg command line that turns our raw frames and sound into a
// video file. The frames arrive on stdin, in the encoder's 4:2:0 BT.709 (see
// yuv_frame.h), or as the module's own 0x00RRGGBB words for a lossless
// video; the sound arrives on descriptor 3 as the samples the frames were
// drawn from, interleaved stereo float at the file's own rate.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/frame_clock.h"

namespace vortiga {

enum class Container { Mp4, Matroska, WebM };

// Chosen by measurement on our own frames (bench/video-quality): see the
// table in the README. Lossless keeps every pixel: FFV1 in Matroska, RGB
// H.264 in MP4, VP9 in 4:4:4 in WebM.
enum class Quality { Small, Standard, High, Lossless };

struct Encoding {
  Quality quality = Quality::Standard;
  std::optional<int> crf;             // overrides the quality's CRF (not with lossless)
  std::optional<std::string> preset;  // x264's speed preset, or VP9's cpu-used number
};

struct VideoJob {
  std::string ffmpeg;
  Container container = Container::Mp4;
  std::int32_t width = 0, height = 0;
  FrameRate fps;
  std::int64_t soundRate = 0;  // the samples' rate; 0 for a silent video
  Encoding encoding;
  std::string out;  // where ffmpeg writes; the container is given, not guessed from the name
  // False for a FIFO or pipe: an MP4 there is fragmented, for ffmpeg's MP4
  // muxer must seek back to finish a whole one.
  bool seekable = true;
};

// Whether frames go down the pipe as the module's RGB words rather than 4:2:0.
bool SendsRgb(const Encoding& encoding);

// The codec options, shared with the benchmark that compares us with
// ffmpeg's own showwaves and the one that measures the presets.
std::vector<std::string> EncoderArguments(Container container, const Encoding& encoding = {});

std::vector<std::string> FfmpegArguments(const VideoJob& job);

// The highest sample rate the container's sound codec takes as it is; the
// codecs that resample (AAC in MP4, Opus in WebM) take any rate we decode.
// 0 when any rate is taken.
std::int64_t MostSoundRate(Container container);

// The name of the quality, as --quality takes it.
const char* QualityName(Quality quality);

// Throws HostError unless the CRF and preset suit the container's codec:
// x264 takes CRF 0 to 51 and its preset names, VP9 CRF 0 to 63 and cpu-used
// 0 to 8; a lossless video takes no CRF, and FFV1 no preset.
void CheckEncoding(const Encoding& encoding, Container container);

}  // namespace vortiga
