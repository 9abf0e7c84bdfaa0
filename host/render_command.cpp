// `vortiga render`: audio in, a video of the module's frames out. The module
// is loaded from its file as the player loads it and draws every frame; the
// host streams the audio, builds one snapshot per frame, handles the
// background between frames and hands the pixels to ffmpeg or to PNG files.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <vector>

#include "host/audio/demo_track.h"
#include "host/audio/frame_clock.h"
#include "host/audio/host_snapshot.h"
#include "host/audio/snapshot_stream.h"
#include "host/audio/sound_source.h"
#include "host/background.h"
#include "host/commands.h"
#include "host/ffmpeg_arguments.h"
#include "host/ffmpeg_process.h"
#include "host/file_io.h"
#include "host/host_error.h"
#include "host/interrupt.h"
#include "host/module_loader.h"
#include "host/png_file.h"
#include "host/progress.h"
#include "host/render_output.h"
#include "host/temporary_output.h"
#include "host/yuv_frame.h"

namespace {

// The messages in ParseSize and CheckOptions spell these limits out as text, so a change here has
// to be made there too.
constexpr std::int32_t kMostWidth = 3840, kMostHeight = 2160, kMostFps = 240;

struct FrameSize {
  std::int32_t width, height;
};

// The pattern must match the whole text, and its five digits at most keep std::stoi within range,
// so a size such as 99999x2 reaches the range check below instead of overflowing.
FrameSize ParseSize(const std::string& text) {
  static const std::regex pattern("([0-9]{1,5})x([0-9]{1,5})");
  std::smatch match;
  if (!std::regex_match(text, match, pattern)) {
    throw HostError("--size '" + text + "' is not WIDTHxHEIGHT, such as 1280x720");
  }
  const FrameSize size{std::stoi(match[1]), std::stoi(match[2])};
  if (size.width < 2 || size.height < 2 || size.width > kMostWidth || size.height > kMostHeight) {
    throw HostError("--size " + text + " is out of range: 2x2 to 3840x2160");
  }
  return size;
}

Background ParseBackground(const std::string& text) {
  if (text == "clear") return Background::Clear;
  if (text == "keep") return Background::Keep;
  return Background::Fade;  // CLI11 lets through only the three names
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

// The stretch of the audio the video shows, in samples of the file.
struct Span {
  std::int64_t first, count;
};

// Turns times into sample positions. For a 10 s file at 44100 Hz, a start of 2 and a duration of 3
// give first 88200 and count 132300; a duration of 20 is cut to the 352800 samples that remain.
Span ChooseSpan(const RenderOptions& options, const SoundSource& source) {
  // NaN compares false with everything, so the sign test alone would let it through.
  if (!std::isfinite(options.start) || options.start < 0) {
    throw HostError("--start " + std::to_string(options.start) + " is not a time from 0 s on");
  }
  const double length = double(source.frames) / double(source.rate);
  const auto first = std::int64_t(std::llround(options.start * double(source.rate)));
  // Tested after rounding, so at least one sample is left from here on; a source without samples
  // fails here as well.
  if (first >= source.frames) {
    throw HostError("--start " + Seconds(options.start) + " is past the end of '" + source.name + "' (" +
                    Seconds(length) + ")");
  }
  std::int64_t count = source.frames - first;
  if (options.duration) {
    if (!std::isfinite(*options.duration) || *options.duration <= 0) {
      throw HostError("--duration must be a positive number of seconds");
    }
    // The duration is capped at the file's length before the multiplication, so a huge value
    // cannot overflow llround. The inner max keeps a tiny duration from rounding to no samples,
    // and the outer min stops at the end of the file.
    count = std::min<std::int64_t>(
        count,
        std::max<std::int64_t>(1, std::llround(std::min(*options.duration, length) * double(source.rate))));
  }
  return {first, count};
}

// Checks what needs no file opened, so RunRender can call it before anything else.
void CheckOptions(const RenderOptions& options) {
  // Equal values mean a conflict: both true is --demo with a file, both false is neither.
  if (options.demo == !options.audio.empty())
    throw HostError("give an audio file or --demo, not both or neither");
  if (options.fps < 1 || options.fps > kMostFps) {
    throw HostError("--fps " + std::to_string(options.fps) + " is out of range: 1 to 240");
  }
  if (options.still && *options.still < 0) throw HostError("--still takes a frame number from 0 on");
  if ((options.snapshotOut || options.bufferOut) && !options.still) {
    throw HostError("--snapshot-out and --buffer-out go with --still");
  }
}

// Has to run after the background is applied and before the module draws, so that the saved buffer
// is the one the draw starts from.
void WriteStillExtras(const RenderOptions& options, const HostSnapshot& snapshot,
                      const std::vector<std::uint32_t>& pixels) {
  if (options.snapshotOut) {
    WriteFileAtomically(*options.snapshotOut, reinterpret_cast<const std::uint8_t*>(&snapshot),
                        sizeof snapshot);
  }
  if (options.bufferOut) {
    const std::vector<std::uint8_t> bytes = WordsToBytes(pixels);
    WriteFileAtomically(*options.bufferOut, bytes.data(), bytes.size());
  }
}

// A still is reported by its number and its time from the start of the chosen stretch: frame 90 at
// 30 fps is at 3.00 s. Other outputs report the frame count and the length of the audio.
void PrintSummary(const RenderOptions& options, const OutputPlan& plan, FrameSize size, std::int64_t last,
                  std::int64_t frames, double audioSeconds, const Progress& progress) {
  const double seconds = SecondsSince(progress);
  const std::string what =
      plan.kind == OutputKind::Still
          ? "frame " + std::to_string(last) + " (at " + Seconds(double(last) / options.fps) + ")"
          : std::to_string(frames) + " frames (" + Seconds(audioSeconds) + ")";
  std::printf("rendered %s at %d fps, %dx%d, background %s, to '%s' in %.1f s (%.0f frames/s drawn)\n",
              what.c_str(), int(options.fps), int(size.width), int(size.height), options.background.c_str(),
              plan.path.c_str(), seconds, seconds > 0 ? double(last + 1) / seconds : 0.0);
}

// The demo track goes through a WAV file like any other audio, so ffmpeg
// muxes exactly the samples the frames are drawn from.
std::string AudioFile(const RenderOptions& options, TemporaryOutput& demoWav) {
  // A file given by the user is read in place, and demoWav stays unprepared.
  if (!options.demo) return options.audio;
  const char* temporaryDir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset and falls back to /tmp.
  PrepareTemporaryFile(demoWav,
                       std::string(temporaryDir && *temporaryDir ? temporaryDir : "/tmp") + "/demo.wav");
  WriteDemoWav(demoWav.temporary);
  return demoWav.temporary;
}

// Where the frames go: a temporary file that ffmpeg writes, or a temporary folder.
void StartOutput(const OutputPlan& plan, const VideoJob& job, TemporaryOutput& output,
                 FfmpegProcess& encoder) {
  // A still matches neither branch: it needs no encoder and no temporary output here, as RunRender
  // writes it after the loop.
  if (plan.kind == OutputKind::Video) {
    PrepareTemporaryFile(output, plan.path);
    // The job arrives with an empty output name, because the temporary name is known only once the
    // file is prepared.
    VideoJob named = job;
    named.out = output.temporary;
    StartFfmpeg(encoder, job.ffmpeg, FfmpegArguments(named));
  } else if (plan.kind == OutputKind::Pictures) {
    PrepareTemporaryFolder(output, plan.path);
  }
}

}  // namespace

// Settles options, size, output kind and encoder before it opens any audio, so a plain mistake
// fails early. Errors leave as exceptions, and the return value is only ever 0.
int RunRender(const RenderOptions& options) {
  CheckOptions(options);
  const FrameSize size = ParseSize(options.size);
  const OutputPlan plan = PlanOutput(options.out, options.still.has_value());
  // 4:2:0 video stores one colour sample for each 2x2 block of pixels, so an odd side would leave
  // part of a block. Pictures and stills have no such limit.
  if (plan.kind == OutputKind::Video && (size.width % 2 != 0 || size.height % 2 != 0)) {
    throw HostError("a video needs an even width and height; --size " + options.size + " is not");
  }
  const std::string ffmpeg = plan.kind == OutputKind::Video ? FindFfmpeg() : "";
  // Comes before the first temporary file; the loop then polls for an interrupt and leaves by an
  // exception, which unwinds the locals below.
  CatchInterrupts();

  // Declared before the stream and the encoder, so it outlives both while they use the demo's
  // file.
  TemporaryOutput demoWav;
  const std::string audio = AudioFile(options, demoWav);
  SoundSource source = OpenSoundFile(audio);
  // Replaces the temporary path in messages such as ChooseSpan's.
  if (options.demo) source.name = "the demo track";
  const Span span = ChooseSpan(options, source);
  // Copied out because source is moved into the stream further down, while the summary still needs
  // the rate.
  const std::int64_t rate = source.rate;
  // Counted over the chosen span, so frame 0 is at --start and not at the beginning of the file.
  const std::int64_t frames = FramesCovering(span.count, rate, options.fps);
  if (options.still && *options.still >= frames) {
    throw HostError("--still " + std::to_string(*options.still) + " is past the last frame, " +
                    std::to_string(frames - 1));
  }
  const std::int64_t last = options.still ? *options.still : frames - 1;

  const LoadedModule module = LoadModule(options.module);
  // This points into the loaded module, so module has to stay alive for as long as frames are
  // drawn.
  const DrawFrameRoutine drawFrame = module.queryModule()->drawFrame;
  const Background background = ParseBackground(options.background);
  const std::uint32_t fade = FadeFactor(options.fps);
  SnapshotStream stream = MakeSnapshotStream(std::move(source), options.fps, span.first);
  // Starts as zeros and is reused for every frame, which is how kept and faded backgrounds carry
  // earlier drawing forward.
  std::vector<std::uint32_t> pixels(std::size_t(size.width) * std::size_t(size.height), 0);
  HostSnapshot snapshot{};

  TemporaryOutput output;  // declared before ffmpeg, so ffmpeg is stopped before its file goes
  FfmpegProcess encoder;
  StartOutput(
      plan, {ffmpeg, plan.container, size.width, size.height, options.fps, audio, span.first, span.count, ""},
      output, encoder);
  // 4:2:0 takes one and a half bytes per pixel: 640x480 is 307200 pixels and 460800 bytes. It
  // stays empty when no video is made.
  std::vector<std::uint8_t> yuv(plan.kind == OutputKind::Video ? pixels.size() * 3 / 2 : 0);

  Progress progress = StartProgress(last + 1, options.quiet);
  try {
    for (std::int64_t n = 0; n <= last; ++n) {
      ThrowIfInterrupted();
      // A still on a cleared buffer owes nothing to the frames before it.
      if (plan.kind == OutputKind::Still && background == Background::Clear && n < last) continue;
      // Frame numbers only increase here, but a still on a cleared buffer goes straight to its own
      // frame, so the stream must cope with a first n above 0.
      BuildSnapshot(stream, n, snapshot);
      ApplyBackground(pixels, background, fade);
      if (plan.kind == OutputKind::Still && n == last) WriteStillExtras(options, snapshot, pixels);
      // The width is passed again as the pitch, since rows follow each other without padding.
      drawFrame(pixels.data(), size.width, size.height, size.width, ForModule(snapshot));
      if (plan.kind == OutputKind::Video) {
        ConvertToYuv420(pixels, size.width, size.height, yuv);
        FeedFfmpeg(encoder, yuv.data(), yuv.size());
      } else if (plan.kind == OutputKind::Pictures) {
        try {
          WritePng((std::filesystem::path(output.temporary) / PictureName(n)).string(), pixels, size.width,
                   size.height, size.width);
        } catch (const HostError& e) {
          throw RunError(e.what());  // a full disk midway is no fault of the input
        }
      }
      ShowProgress(progress, n + 1);
    }
    // Only the last frame is left in the buffer by now, and that is the still.
    if (plan.kind == OutputKind::Still) WritePng(plan.path, pixels, size.width, size.height, size.width);
    // ffmpeg has to finish the file before CommitOutput puts it in place; an exception anywhere
    // earlier skips the commit.
    if (plan.kind == OutputKind::Video) FinishFfmpeg(encoder);
    if (plan.kind != OutputKind::Still) CommitOutput(output);
  } catch (...) {
    EndProgress(progress);  // the error gets a line of its own
    throw;
  }
  EndProgress(progress);

  if (!options.quiet) {
    PrintSummary(options, plan, size, last, frames, double(span.count) / double(rate), progress);
  }
  return 0;
}
