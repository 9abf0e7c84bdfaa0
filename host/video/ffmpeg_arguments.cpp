#include "host/video/ffmpeg_arguments.h"

#include "host/video/yuv_frame.h"

namespace vortiga {

std::vector<std::string> EncoderArguments(Container container) {
  switch (container) {
    case Container::Mp4:
      return {"-c:v", "libx264", "-preset", "veryfast", "-crf",      "18",         "-pix_fmt", "yuv420p",
              "-c:a", "aac",     "-b:a",    "192k",     "-movflags", "+faststart", "-f",       "mp4"};
    case Container::Matroska:
      return {"-c:v",     "libx264", "-preset", "veryfast", "-crf", "18",
              "-pix_fmt", "yuv420p", "-c:a",    "flac",     "-f",   "matroska"};
    case Container::WebM:
      return {"-c:v",     "libvpx-vp9", "-crf", "32",      "-b:v", "0",        "-deadline",
              "realtime", "-cpu-used",  "8",    "-row-mt", "1",    "-pix_fmt", "yuv420p",
              "-c:a",     "libopus",    "-b:a", "160k",    "-f",   "webm"};
  }
  return {};
}

std::vector<std::string> FfmpegArguments(const VideoJob& job) {
  std::vector<std::string> arguments = {
      job.ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error",
      // Without it, a failure to write the end of the file (a full disk) still exits 0.
      "-xerror", "-f", "rawvideo", "-pix_fmt", kYuvPixelFormat, "-video_size",
      std::to_string(job.width) + "x" + std::to_string(job.height), "-framerate", std::to_string(job.fps),
      "-i", "pipe:0", "-i",
      "file:" + job.audio,  // never read as a protocol or an option
      "-map", "0:v:0", "-map", "1:a:0",
      // Counted in samples of the file's own rate, before any resampling the encoder needs.
      "-af",
      "atrim=start_sample=" + std::to_string(job.firstSample) +
          ":end_sample=" + std::to_string(job.firstSample + job.sampleCount) + ",asetpts=PTS-STARTPTS"};
  for (std::string& argument : EncoderArguments(job.container)) arguments.push_back(std::move(argument));
  for (const char* tag :
       {"-color_range", "tv", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"}) {
    arguments.push_back(tag);
  }
  arguments.push_back("-y");
  arguments.push_back("file:" + job.out);
  return arguments;
}

}  // namespace vortiga
