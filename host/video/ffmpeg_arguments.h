// host: the ffmpeg command line that turns our raw frames and the audio into
// a video file. The frames arrive on stdin already in the encoder's 4:2:0
// BT.709 (see yuv_frame.h); the audio is cut from the same file we analyse,
// to the sample, so picture and sound stay in step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vortiga {

enum class Container { Mp4, Matroska, WebM };

struct VideoJob {
  std::string ffmpeg;
  Container container = Container::Mp4;
  std::int32_t width = 0, height = 0, fps = 0;
  std::string audio;             // the file the frames were drawn from
  std::int64_t firstSample = 0;  // the audio sample at the video's time 0
  std::int64_t sampleCount = 0;  // how many samples the video covers
  std::string out;               // where ffmpeg writes; the container is given, not guessed from the name
};

// The encoder settings, shared with the benchmark that compares us with
// ffmpeg's own showwaves: H.264 (veryfast, CRF 18, yuv420p) with AAC in MP4,
// H.264 with FLAC in Matroska, VP9 with Opus in WebM.
std::vector<std::string> EncoderArguments(Container container);

std::vector<std::string> FfmpegArguments(const VideoJob& job);

}  // namespace vortiga
