// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/video/ffmpeg_arguments.h"

#include <algorithm>
#include <array>

#include "host/host_error.h"
#include "host/video/yuv_frame.h"

namespace vortiga {

namespace {

// CRF for x264 (MP4, Matroska) and for VP9 (WebM), per quality; measured on
// our frames in bench/video-quality.
struct Rung {
  int x264Crf;
  int vp9Crf;
};
// x264 CRF 23 at 640 x 480, 30 fps keeps SSIM near 0.95 on busy music
// (about 8 Mbit/s, a four-minute song in 250 MB); 18 is near-transparent,
// 28 for sharing.
constexpr Rung kSmall{28, 44}, kStandard{23, 38}, kHigh{18, 30};

Rung RungOf(Quality quality) {
  switch (quality) {
    case Quality::Small:
      return kSmall;
    case Quality::High:
      return kHigh;
    default:
      return kStandard;
  }
}

}  // namespace

bool SendsRgb(const Encoding& encoding) { return encoding.quality == Quality::Lossless; }

const char* QualityName(Quality quality) {
  switch (quality) {
    case Quality::Small:
      return "small";
    case Quality::Standard:
      return "standard";
    case Quality::High:
      return "high";
    case Quality::Lossless:
      return "lossless";
  }
  return "standard";
}

void CheckEncoding(const Encoding& encoding, Container container) {
  const bool vp9 = container == Container::WebM;
  if (encoding.crf) {
    if (encoding.quality == Quality::Lossless) throw HostError("--crf does not go with --quality lossless");
    const int most = vp9 ? 63 : 51;
    if (*encoding.crf < 0 || *encoding.crf > most) {
      throw HostError("--crf " + std::to_string(*encoding.crf) + " is out of range: 0 to " +
                      std::to_string(most) + (vp9 ? " for VP9" : " for H.264"));
    }
  }
  if (!encoding.preset) return;
  const std::string& preset = *encoding.preset;
  if (encoding.quality == Quality::Lossless && container == Container::Matroska) {
    throw HostError("--preset does not go with a lossless .mkv (FFV1 has no presets)");
  }
  if (vp9) {
    if (preset.size() != 1 || preset[0] < '0' || preset[0] > '8') {
      throw HostError("--preset '" + preset + "' is not VP9's cpu-used: 0 (slowest) to 8 (fastest)");
    }
    return;
  }
  static constexpr std::array<const char*, 10> kPresets = {"ultrafast", "superfast", "veryfast", "faster",
                                                           "fast",      "medium",    "slow",     "slower",
                                                           "veryslow",  "placebo"};
  if (std::find_if(kPresets.begin(), kPresets.end(), [&](const char* name) { return preset == name; }) ==
      kPresets.end()) {
    throw HostError("--preset '" + preset +
                    "' is not one of x264's: ultrafast, superfast, veryfast, faster, fast, "
                    "medium, slow, slower, veryslow, placebo");
  }
}

std::int64_t MostSoundRate(Container container) {
  // FLAC codes rates up to 655350 Hz (ten times its 16-bit field in Hz units).
  return container == Container::Matroska ? 655350 : 0;
}

std::vector<std::string> EncoderArguments(Container container, const Encoding& encoding) {
  const Rung rung = RungOf(encoding.quality);
  std::vector<std::string> video;
  if (encoding.quality == Quality::Lossless) {
    switch (container) {
      case Container::Matroska:
        video = {"-c:v", "ffv1", "-level", "3", "-slices", "4", "-pix_fmt", "bgr0"};
        break;
      case Container::Mp4:
        video = {"-c:v", "libx264rgb", "-preset",  encoding.preset.value_or("veryfast"),
                 "-qp",  "0",          "-pix_fmt", "bgr0"};
        break;
      case Container::WebM:
        video = {"-c:v",      "libvpx-vp9", "-lossless", "1",
                 "-deadline", "realtime",   "-cpu-used", encoding.preset.value_or("8"),
                 "-row-mt",   "1",          "-pix_fmt",  "gbrp"};
        break;
    }
  } else if (container == Container::WebM) {
    video = {"-c:v",      "libvpx-vp9",
             "-crf",      std::to_string(encoding.crf.value_or(rung.vp9Crf)),
             "-b:v",      "0",
             "-deadline", "realtime",
             "-cpu-used", encoding.preset.value_or("8"),
             "-row-mt",   "1",
             "-pix_fmt",  kYuvPixelFormat};
  } else {
    video = {"-c:v",     "libx264",
             "-preset",  encoding.preset.value_or("veryfast"),
             "-crf",     std::to_string(encoding.crf.value_or(rung.x264Crf)),
             "-pix_fmt", kYuvPixelFormat};
  }
  std::vector<std::string> rest;
  switch (container) {
    case Container::Mp4:
      rest = {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-f", "mp4"};
      break;
    case Container::Matroska:
      rest = {"-c:a", "flac", "-f", "matroska"};
      break;
    case Container::WebM:
      rest = {"-c:a", "libopus", "-b:a", "160k", "-f", "webm"};
      break;
  }
  video.insert(video.end(), rest.begin(), rest.end());
  return video;
}

std::vector<std::string> FfmpegArguments(const VideoJob& job) {
  const bool rgb = SendsRgb(job.encoding);
  std::vector<std::string> arguments = {
      job.ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error",
      // Without it, a failure to write the end of the file (a full disk) still exits 0.
      "-xerror", "-f", "rawvideo", "-pix_fmt",
      rgb ? "bgr0" : kYuvPixelFormat,  // the words 0x00RRGGBB, little-endian
      "-video_size", std::to_string(job.width) + "x" + std::to_string(job.height), "-framerate",
      std::to_string(job.fps.num) + "/" + std::to_string(job.fps.den), "-i", "pipe:0"};
  if (job.soundRate > 0) {
    // ffmpeg opens its inputs one after the other, and would wait for five
    // seconds of sound before it reads a frame: its format is told, not probed.
    for (const std::string argument : {"-probesize", "32", "-analyzeduration", "0", "-f", "f32le", "-ar", "",
                                       "-ac", "2", "-i", "pipe:3"}) {
      arguments.push_back(argument.empty() ? std::to_string(job.soundRate) : argument);
    }
    for (const char* map : {"-map", "0:v:0", "-map", "1:a:0"}) arguments.push_back(map);
  } else {
    for (const char* map : {"-map", "0:v:0", "-an"}) arguments.push_back(map);
  }
  for (std::string& argument : EncoderArguments(job.container, job.encoding)) {
    // An MP4 that cannot be finished by seeking back to its start comes in
    // fragments, each with its own index, readable as it streams.
    if (argument == "+faststart" && !job.seekable) argument = "+frag_keyframe+empty_moov+default_base_moof";
    arguments.push_back(std::move(argument));
  }
  if (!rgb) {
    for (const char* tag :
         {"-color_range", "tv", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"}) {
      arguments.push_back(tag);
    }
  }
  arguments.push_back("-y");
  arguments.push_back("file:" + job.out);
  return arguments;
}

}  // namespace vortiga
