// `vortiga render`: audio in, a video of the module's frames out. The module
// is loaded from its file as the player loads it and draws every frame; the
// host streams the audio, builds one snapshot per frame, handles the
// background between frames and hands the pixels to ffmpeg or to PNG files.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "analysis/frame_clock.h"
#include "host/audio/demo_track.h"
#include "host/audio/snapshot_stream.h"
#include "host/audio/sound_source.h"
#include "host/cli/commands.h"
#include "host/host_error.h"
#include "host/io/output_file.h"
#include "host/platform/interrupt.h"
#include "host/platform/module_loader.h"
#include "host/render/frame_pipeline.h"
#include "host/render/picture_sinks.h"
#include "host/render/progress.h"
#include "host/render/render_frames.h"
#include "host/render/render_output.h"
#include "host/text.h"
#include "host/video/ffmpeg_arguments.h"
#include "host/video/ffmpeg_process.h"
#include "host/video/video_sink.h"

namespace vortiga {

namespace {

struct RenderOptions {
  std::string module;
  std::string audio;  // empty with --demo
  bool demo = false;
  std::string out;
  std::string size = "640x480";
  std::int32_t fps = 60;
  double start = 0;
  std::optional<double> duration;
  std::string background = "fade";
  std::optional<std::int64_t> still;
  std::optional<std::string> snapshotOut;  // with --still: frame N's snapshot
  std::optional<std::string> bufferOut;    // with --still: the buffer just before frame N is drawn
  bool quiet = false;
  bool force = false;
};

// The limits, each said once: for the checks, their messages and --help.
constexpr FrameSize kSmallestSize{2, 2}, kLargestSize{3840, 2160};
constexpr std::int32_t kFewestFps = 1, kMostFps = 240;

std::string SizeText(FrameSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}
std::string FpsRange() { return std::to_string(kFewestFps) + " to " + std::to_string(kMostFps); }

FrameSize ParseSize(const std::string& text) {
  static const std::regex pattern("([0-9]{1,5})x([0-9]{1,5})");
  std::smatch match;
  if (!std::regex_match(text, match, pattern)) {
    throw HostError("--size '" + text + "' is not WIDTHxHEIGHT, such as 1280x720");
  }
  const FrameSize size{std::stoi(match[1]), std::stoi(match[2])};
  if (size.width < kSmallestSize.width || size.height < kSmallestSize.height ||
      size.width > kLargestSize.width || size.height > kLargestSize.height) {
    throw HostError("--size " + text + " is out of range: " + SizeText(kSmallestSize) + " to " +
                    SizeText(kLargestSize));
  }
  return size;
}

Background ParseBackground(const std::string& text) {
  if (text == "clear") return Background::Clear;
  if (text == "keep") return Background::Keep;
  return Background::Fade;  // CLI11 lets through only the three names
}

// The stretch of the audio the video shows, in samples of the file.
struct Span {
  std::int64_t first, count;
};

Span ChooseSpan(const RenderOptions& options, const SoundSource& source) {
  if (!std::isfinite(options.start) || options.start < 0) {
    throw HostError("--start " + std::to_string(options.start) + " is not a time from 0 s on");
  }
  const double length = double(source.frames) / double(source.rate);
  const auto first = std::int64_t(std::llround(options.start * double(source.rate)));
  if (first >= source.frames) {
    throw HostError("--start " + Seconds(options.start) + " is past the end of '" + source.name + "' (" +
                    Seconds(length) + ")");
  }
  std::int64_t count = source.frames - first;
  if (options.duration) {
    if (!std::isfinite(*options.duration) || *options.duration <= 0) {
      throw HostError("--duration must be a positive number of seconds");
    }
    count = std::min<std::int64_t>(
        count,
        std::max<std::int64_t>(1, std::llround(std::min(*options.duration, length) * double(source.rate))));
  }
  return {first, count};
}

void CheckOptions(const RenderOptions& options) {
  if (options.demo == !options.audio.empty())
    throw HostError("give an audio file or --demo, not both or neither");
  if (options.fps < kFewestFps || options.fps > kMostFps) {
    throw HostError("--fps " + std::to_string(options.fps) + " is out of range: " + FpsRange());
  }
  if (options.still && *options.still < 0) throw HostError("--still takes a frame number from 0 on");
  if ((options.snapshotOut || options.bufferOut) && !options.still) {
    throw HostError("--snapshot-out and --buffer-out go with --still");
  }
}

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

// Every file the render writes, checked against the output rules before any work.
struct RenderTargets {
  OutputTarget out;
  std::optional<OutputTarget> snapshotOut, bufferOut;
};

RenderTargets CheckTargets(const RenderOptions& options, const OutputPlan& plan) {
  OutputRules rules{options.force, {{"module", options.module}}};
  if (!options.demo) rules.inputs.push_back({"audio file", options.audio});
  RenderTargets targets{plan.kind == OutputKind::Pictures ? CheckOutputFolder(plan.path, rules)
                                                          : CheckOutputFile(plan.path, rules),
                        std::nullopt, std::nullopt};
  std::vector<OutputTarget> all{targets.out};
  if (options.snapshotOut)
    all.push_back(*(targets.snapshotOut = CheckOutputFile(*options.snapshotOut, rules)));
  if (options.bufferOut) all.push_back(*(targets.bufferOut = CheckOutputFile(*options.bufferOut, rules)));
  CheckDistinctOutputs(all);
  return targets;
}

// The demo track goes through a WAV file like any other audio, so ffmpeg
// muxes exactly the samples the frames are drawn from.
std::string AudioFile(const RenderOptions& options, std::optional<PendingOutput>& demoWav) {
  if (!options.demo) return options.audio;
  demoWav.emplace(ScratchTarget("demo.wav"));
  demoWav->Write(DemoWav());
  return demoWav->WritePath();
}

// Where the frames go, chosen once: the frame loop never asks.
std::unique_ptr<FrameSink> MakeSink(const OutputPlan& plan, const RenderTargets& targets, const VideoJob& job,
                                    std::int64_t last) {
  switch (plan.kind) {
    case OutputKind::Video:
      return MakeVideoSink(job, targets.out);
    case OutputKind::Pictures:
      return MakePictureSequenceSink(targets.out);
    case OutputKind::Still:
      break;
  }
  return MakeStillSink({targets.out, last, targets.snapshotOut, targets.bufferOut});
}

int RunRender(const RenderOptions& options) {
  CheckOptions(options);
  const FrameSize size = ParseSize(options.size);
  const OutputPlan plan = PlanOutput(options.out, options.still.has_value());
  if (plan.kind == OutputKind::Video && (size.width % 2 != 0 || size.height % 2 != 0)) {
    throw HostError("a video needs an even width and height; --size " + options.size + " is not");
  }
  const RenderTargets targets = CheckTargets(options, plan);
  const std::string ffmpeg = plan.kind == OutputKind::Video ? FindFfmpeg() : "";
  CatchInterrupts();

  std::optional<PendingOutput> demoWav;
  const std::string audio = AudioFile(options, demoWav);
  SoundSource source = OpenSoundFile(audio);
  if (options.demo) source.name = "the demo track";
  const Span span = ChooseSpan(options, source);
  const std::int64_t rate = source.rate;
  const std::int64_t frames = FramesCovering(span.count, rate, options.fps);
  if (options.still && *options.still >= frames) {
    throw HostError("--still " + std::to_string(*options.still) + " is past the last frame, " +
                    std::to_string(frames - 1));
  }
  const std::int64_t last = options.still ? *options.still : frames - 1;

  const LoadedModule module = LoadModule(options.module);
  SnapshotStream stream = MakeSnapshotStream(std::move(source), options.fps, span.first);
  FramePipeline pipeline = MakeFramePipeline(module.queryModule()->drawFrame, {size.width, size.height},
                                             ParseBackground(options.background), FrameRate{options.fps, 1});
  const std::unique_ptr<FrameSink> sink = MakeSink(plan, targets,
                                                   {ffmpeg, plan.container, size.width, size.height,
                                                    options.fps, audio, span.first, span.count, plan.path},
                                                   last);

  Progress progress = StartProgress(last + 1, options.quiet);
  try {
    RenderFrames([&](std::int64_t n, HostSnapshot& out) { BuildSnapshot(stream, n, out); }, pipeline, *sink,
                 last, progress);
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

}  // namespace

Command AddRenderCommand(CLI::App& tool) {
  auto options = std::make_shared<RenderOptions>();
  auto* render = tool.add_subcommand(
      "render", "Turn audio into a video of the visualization, every frame drawn by the module file.");
  render->add_option("audio", options->audio, "Audio file: WAV, FLAC, Ogg Vorbis, Opus, MP3, ...");
  render->add_flag("--demo", options->demo, "Use the built-in 20 s demo track instead of a file");
  render
      ->add_option("-o,--out", options->out,
                   "FILE.mp4, .mkv or .webm; FOLDER/ for numbered PNGs; FILE.png with --still")
      ->required();
  render->add_option("--size", options->size, "WIDTHxHEIGHT, up to " + SizeText(kLargestSize))
      ->capture_default_str();
  render->add_option("--fps", options->fps, "Frames per second, " + FpsRange())->capture_default_str();
  render->add_option("--start", options->start, "Where in the audio to begin, in seconds")
      ->capture_default_str();
  render->add_option("--duration", options->duration, "How many seconds to render (default: to the end)");
  AddModuleOption(*render, options->module);
  render
      ->add_option("--background", options->background,
                   "Between frames: clear the buffer, fade it (short trails) or keep it")
      ->check(CLI::IsMember({"clear", "fade", "keep"}))
      ->capture_default_str();
  render->add_option("--still", options->still, "Write only frame N (counted from --start) as a PNG");
  render->add_option("--snapshot-out", options->snapshotOut,
                     "With --still: also write frame N's 1540-byte snapshot");
  render->add_option(
      "--buffer-out", options->bufferOut,
      "With --still: also write the buffer just before frame N is drawn (as `frame --in` reads it)");
  render->add_flag("-q,--quiet", options->quiet, "No progress bar and no summary");
  AddForceFlag(*render, options->force);
  return {render, [options] { return RunRender(*options); }};
}

}  // namespace vortiga
