// SPDX-License-Identifier: GPL-2.0-or-later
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

#include "core/frame_clock.h"
#include "host/audio/demo_track.h"
#include "host/audio/quiet_decoders.h"
#include "host/audio/snapshot_stream.h"
#include "host/audio/sound_source.h"
#include "host/cli/commands.h"
#include "host/cli/time_text.h"
#include "host/host_error.h"
#include "host/io/output_file.h"
#include "host/platform/files.h"
#include "host/platform/interrupt.h"
#include "host/platform/module_loader.h"
#include "core/frame_pipeline.h"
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

// Sizes, rates and times stay as typed here; CheckOptions and RunRender turn them into numbers, so
// their errors can name the option. An optional left empty means the option was not given.
struct RenderOptions {
  std::string module;
  std::string audio;  // empty with --demo; "-" for standard input
  bool demo = false;
  std::string out;
  std::string size = "640x480";
  std::string fps = "30";
  std::string start = "0";
  std::optional<std::string> end, duration;
  std::string background;  // AddBackgroundOption sets the default
  std::optional<std::int64_t> still;
  std::optional<std::string> stillAt;
  std::optional<std::string> snapshotOut;  // with --still: frame N's snapshot
  std::optional<std::string> bufferOut;    // with --still: the buffer just before frame N is drawn
  std::string quality = "standard";
  std::optional<int> crf;
  std::optional<std::string> preset;
  bool noAudio = false;
  bool quiet = false;
  bool verbose = false;
  bool force = false;
};

// The times and the rate, read and checked before anything is converted.
struct Timing {
  FrameRate fps;
  double start = 0;
  std::optional<double> end, duration, stillAt;
};

// The smallest frame a render draws; the largest is every host's (core/frame_limits.h).
constexpr FrameSize kSmallestSize{2, 2};
// FrameFirstSample keeps its products in 64 bits for frame numbers below 2^40.
constexpr std::int64_t kMostFrames = std::int64_t{1} << 40;

// The stretch of the audio the video shows, in samples of the file.
struct Span {
  // ChooseSpan keeps first below the file's sample count, count at 1 or more, and first + count
  // within the file.
  std::int64_t first, count;
};

// Every time is compared with the sound's length in seconds before it is
// turned into samples, so no product can overflow.
Span ChooseSpan(const Timing& timing, const SoundSource& source) {
  const double rate = double(source.rate);
  const double length = double(source.frames) / rate;
  const auto pastTheEnd = [&](const std::string& what, double seconds) {
    return HostError(what + " " + Seconds(seconds) + " is past the end of '" + source.name + "' (" +
                     Seconds(length) + ")");
  };
  if (timing.start >= length) throw pastTheEnd("--start", timing.start);
  const auto first = std::int64_t(std::llround(timing.start * rate));
  // Rounding can reach the end although the time did not: in a file of 48000 samples at 48000 Hz,
  // 0.99999 s is 47999.52, which rounds to 48000, one past the last sample.
  if (first >= source.frames) throw pastTheEnd("--start", timing.start);
  std::int64_t count = source.frames - first;
  // An end beyond the file means the file's end, and one that rounds onto the start still leaves
  // one sample. At 44100 Hz, 1:00 to 1:30 gives first 2646000 and count 3969000 - 2646000 =
  // 1323000.
  if (timing.end) {
    if (*timing.end <= timing.start) {
      throw HostError("--end " + Seconds(*timing.end) + " is not after --start " + Seconds(timing.start));
    }
    count = std::min(count,
                     std::max<std::int64_t>(1, std::llround(std::min(*timing.end, length) * rate) - first));
  }
  // Cut to the file's length before the multiplication, then to what is left after the start, so a
  // duration that is too long simply runs to the end.
  if (timing.duration) {
    if (*timing.duration <= 0) throw HostError("--duration must be a positive time");
    count =
        std::min(count, std::max<std::int64_t>(1, std::llround(std::min(*timing.duration, length) * rate)));
  }
  return {first, count};
}

Timing CheckOptions(const RenderOptions& options) {
  // The two sides are equal when both an audio file and --demo are given, and also when neither
  // is.
  if (options.demo == !options.audio.empty())
    throw HostError("give an audio file or --demo, not both or neither");
  Timing timing;
  timing.fps = ParseFrameRate(options.fps, "--fps");
  timing.start = ParseTime(options.start, "--start");
  if (options.end) timing.end = ParseTime(*options.end, "--end");
  if (options.duration) timing.duration = ParseTime(*options.duration, "--duration");
  // Both times have been parsed by now, so a malformed one is reported before the clash between
  // them.
  if (options.end && options.duration) throw HostError("give --end or --duration, not both");
  if (options.still && *options.still < 0) throw HostError("--still takes a frame number from 0 on");
  if (options.still && options.stillAt) throw HostError("give --still or --still-at, not both");
  if (options.stillAt) timing.stillAt = ParseTime(*options.stillAt, "--still-at");
  if ((options.snapshotOut || options.bufferOut) && !options.still && !options.stillAt) {
    throw HostError("--snapshot-out and --buffer-out go with --still");
  }
  return timing;
}

Quality ParseQuality(const std::string& text) {
  // Compares with the names QualityName gives, so the spelling is not repeated here. A new quality
  // has to be added to this list and to the check on --quality, or it would end as Standard.
  for (Quality q : {Quality::Small, Quality::Standard, Quality::High, Quality::Lossless}) {
    if (text == QualityName(q)) return q;
  }
  return Quality::Standard;  // CLI11 lets through only the four names
}

void PrintSummary(const RenderOptions& options, FrameRate fps, const OutputPlan& plan, FrameSize size,
                  std::int64_t last, std::int64_t frames, double audioSeconds, const Progress& progress,
                  bool onStdout) {
  // For a still the speed counts last + 1 frames, because those before the wanted one are drawn as
  // well.
  const double seconds = SecondsSince(progress);
  const std::string what = plan.kind == OutputKind::Still
                               ? "frame " + std::to_string(last) + " (at " +
                                     Seconds(double(last) * double(fps.den) / double(fps.num)) + ")"
                               : std::to_string(frames) + " frames (" + Seconds(audioSeconds) + ")";
  // Standard output may be the output itself: the line goes beside it, never into it.
  std::fprintf(onStdout ? stderr : stdout,
               "rendered %s at %s fps, %dx%d, background %s, to '%s' in %.1f s (%.0f frames/s drawn)\n",
               what.c_str(), FrameRateText(fps).c_str(), int(size.width), int(size.height),
               options.background.c_str(), Printable(plan.path).c_str(), seconds,
               seconds > 0 ? double(last + 1) / seconds : 0.0);
}

// Every file the render writes, checked against the output rules before any work.
struct RenderTargets {
  OutputTarget out;
  std::optional<OutputTarget> snapshotOut, bufferOut;
};

RenderTargets CheckTargets(const RenderOptions& options, const OutputPlan& plan) {
  OutputRules rules{options.force, {{"module", options.module}}};
  // Standard input and the demo track have no file of the user's to compare the outputs with.
  if (!options.demo && options.audio != "-") rules.inputs.push_back({"audio file", options.audio});
  // Numbered pictures need a folder, while a video or a still is a single file.
  RenderTargets targets{plan.kind == OutputKind::Pictures ? CheckOutputFolder(plan.path, rules)
                                                          : CheckOutputFile(plan.path, rules),
                        std::nullopt, std::nullopt};
  // Collects every target in use, so that the last check sees them together and not just each one
  // against the inputs.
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
  // The caller owns the scratch file and declares it before the sound source, so it outlives the
  // decoders that read from it, including the second one SpanSound opens.
  demoWav.emplace(ScratchTarget("demo.wav"));
  demoWav->Write(DemoWav());
  return demoWav->WritePath();
}

// The video's sound: the span of the file again, through a decoder of its
// own, so that ffmpeg may take it as far ahead of the frames as it likes.
SoundPull SpanSound(const SoundSource& source, Span span) {
  // The decoder and the count of samples left are shared by every copy of the returned callable,
  // so reading goes on where it stopped, whichever copy is called.
  auto feed = std::make_shared<SoundSource>(ReopenSoundSource(source));
  SkipTo(*feed, span.first);
  auto left = std::make_shared<std::int64_t>(span.count);
  return [feed, left](std::span<float> l, std::span<float> r) {
    // The last read is cut to the span: with 1000 samples left and room for 4096, only 1000 are
    // asked for. The right buffer must be at least as long as the left, as both are cut to the
    // same size.
    const auto want = std::size_t(std::min<std::int64_t>(*left, std::int64_t(l.size())));
    const std::size_t got = ReadStereo(*feed, l.first(want), r.first(want));
    *left -= std::int64_t(got);
    return got;
  };
}

// Where the frames go, chosen once: the frame loop never asks.
std::unique_ptr<FrameSink> MakeSink(const OutputPlan& plan, const RenderTargets& targets, const VideoJob& job,
                                    std::int64_t last, SoundPull sound) {
  // Only the video case uses the job and the sound. The still case leaves the switch for the
  // return below it, so the function returns a sink on every path.
  switch (plan.kind) {
    case OutputKind::Video:
      return MakeVideoSink(job, targets.out, std::move(sound));
    case OutputKind::Pictures:
      return MakePictureSequenceSink(targets.out);
    case OutputKind::Still:
      break;
  }
  return MakeStillSink({targets.out, last, targets.snapshotOut, targets.bufferOut});
}

// The frame to write with --still or --still-at, checked against the frames there are.
std::int64_t LastFrame(const RenderOptions& options, const Timing& timing, std::int64_t frames) {
  // Without a still the last frame is simply the last there is, and the whole span is rendered.
  if (!options.still && !timing.stillAt) return frames - 1;
  // The frame on screen at that time, counted from --start.
  const std::int64_t still =
      options.still ? *options.still
                    : std::int64_t(std::min(
                          std::floor(*timing.stillAt * double(timing.fps.num) / double(timing.fps.den)),
                          double(kMostFrames)));
  // A time is rounded down to the frame already showing: 2.5 s is frame 75 at 30 fps, but 74 at
  // 30000/1001, where the product is 74.9. It is capped at kMostFrames before the cast, as a huge
  // double does not fit an integer; RunRender has made sure frames is below that cap, so a capped
  // value is refused here.
  if (still >= frames) {
    const std::string asked =
        options.still ? "--still " + std::to_string(still) : "--still-at " + Seconds(*timing.stillAt);
    throw HostError(asked + " is past the last frame, " + std::to_string(frames - 1) + " (at " +
                    Seconds(double(frames - 1) * double(timing.fps.den) / double(timing.fps.num)) + ")");
  }
  return still;
}

void CheckVideoOptions(const RenderOptions& options, const OutputPlan& plan, const Encoding& encoding) {
  if (plan.kind == OutputKind::Video) return CheckEncoding(encoding, plan.container);
  // The quality is compared with its default, so --quality standard typed out for a PNG passes
  // unnoticed; the optionals show whether they were given.
  if (options.quality != "standard" || options.crf || options.preset || options.noAudio) {
    throw HostError("--quality, --crf, --preset and --no-audio go with a video file (.mp4, .mkv or .webm)");
  }
}

// Runs from cheap to costly: options, output plan and targets first, then the sound, then the
// module and the sink, and last the frame loop. Errors are thrown, and only success returns 0.
int RunRender(const RenderOptions& options) {
  if (options.verbose) LetDecodersSpeak();
  const Timing timing = CheckOptions(options);
  const FrameSize size = SizeOption(options.size, kSmallestSize);
  const bool still = options.still || options.stillAt;
  const OutputPlan plan = PlanOutput(options.out, still);
  const Encoding encoding{ParseQuality(options.quality), options.crf, options.preset};
  CheckVideoOptions(options, plan, encoding);
  // The smallest size is 2x2, so an odd one such as 641x480 gets this far. It is fine for PNGs and
  // refused only for a video.
  if (plan.kind == OutputKind::Video && (size.width % 2 != 0 || size.height % 2 != 0)) {
    throw HostError("a video needs an even width and height; --size " + options.size + " is not");
  }
  const RenderTargets targets = CheckTargets(options, plan);
  // Pictures and stills do not need ffmpeg, so it is not looked for and the path stays empty.
  const std::string ffmpeg = plan.kind == OutputKind::Video ? FindFfmpeg() : "";
  CatchInterrupts();

  // Locals are destroyed in reverse order, so this must stay above the source, the stream and the
  // sink.
  std::optional<PendingOutput> demoWav;
  const std::string audio = AudioFile(options, demoWav);
  SoundSource source = OpenSoundFile(audio);
  // The messages below quote this name, so with --demo they speak of the track and not of a file
  // the user never named.
  if (options.demo) source.name = "the demo track";
  const Span span = ChooseSpan(timing, source);
  // Copied because the source is moved into the stream further down and must not be read after
  // that.
  const std::int64_t rate = source.rate;
  const std::int64_t frames = FramesCovering(span.count, rate, timing.fps);
  // Has to precede LastFrame, whose cap on --still-at relies on it.
  if (frames >= kMostFrames)
    throw HostError("'" + source.name + "' needs more frames than a render can count");
  const std::int64_t last = LastFrame(options, timing, frames);
  const bool sound = plan.kind == OutputKind::Video && !options.noAudio;
  // A limit of 0 stands for none. The check is skipped when the sound is not written, so
  // --no-audio gets round it.
  if (sound && MostSoundRate(plan.container) > 0 && rate > MostSoundRate(plan.container)) {
    throw HostError("'" + source.name + "' has a sample rate of " + std::to_string(rate) +
                    " Hz; FLAC in Matroska holds at most " + std::to_string(MostSoundRate(plan.container)) +
                    " Hz: write .mp4 or .webm, whose sound is resampled, or give --no-audio");
  }

  // The pipeline keeps the module's draw function, so the module is declared first and is still
  // there when the pipeline goes.
  const LoadedModule module = LoadModule(options.module);
  // Takes the source over. The stream starts at span.first, so frame 0 is the first frame of the
  // span, not of the file.
  SnapshotStream stream = MakeSnapshotStream(std::move(source), timing.fps, span.first);
  FramePipeline pipeline = MakeFramePipeline(module.queryModule()->drawFrame, {size.width, size.height},
                                             BackgroundOption(options.background), timing.fps);
  // A sound rate of 0 marks a silent video, and the same value decides below whether a second
  // decoder is opened.
  const VideoJob job{ffmpeg,     plan.container,   size.width, size.height,
                     timing.fps, sound ? rate : 0, encoding,   plan.path};
  // Made after the stream, because the video's sound is reopened from the source the stream now
  // holds.
  const std::unique_ptr<FrameSink> sink =
      MakeSink(plan, targets, job, last, job.soundRate > 0 ? SpanSound(*stream.source, span) : nullptr);

  // A still needs all the frames up to it, since fade and keep carry earlier ones over: --still 75
  // means 76 frames of work.
  Progress progress = StartProgress(last + 1, options.quiet);
  try {
    RenderFrames([&](std::int64_t n, HostSnapshot& out) { BuildSnapshot(stream, n, out); }, pipeline, *sink,
                 last, progress);
  } catch (...) {
    // Each way out of the loop ends the progress once; the bare throw passes on the original error
    // with its type intact.
    EndProgress(progress);  // the error gets a line of its own
    throw;
  }
  EndProgress(progress);

  if (!options.quiet) {
    // A still can write up to three files, and any one of them may be standard output, so all
    // three are asked.
    const auto onStdout = [](const std::optional<OutputTarget>& target) {
      return target && target->descriptor == kStandardOutput;
    };
    PrintSummary(options, timing.fps, plan, size, last, frames, double(span.count) / double(rate), progress,
                 onStdout(targets.out) || onStdout(targets.snapshotOut) || onStdout(targets.bufferOut));
  }
  return 0;
}

}  // namespace

Command AddRenderCommand(CLI::App& tool) {
  // Shared with the returned action, because parsing fills the fields only after this function has
  // returned.
  auto options = std::make_shared<RenderOptions>();
  auto* render = tool.add_subcommand(
      "render", "Turn audio into a video of the visualization, every frame drawn by the module file.");
  render->add_option(
      "audio", options->audio,
      "Audio file: anything ffmpeg reads (WAV, FLAC, MP3, Ogg, Opus, M4A, a video's sound); - for "
      "standard input")
      ->type_name("FILE");
  render->add_flag("--demo", options->demo, "Use the built-in 20 s demo track instead of a file");
  render
      ->add_option("-o,--out", options->out,
                   "FILE.mp4, .mkv or .webm; FOLDER/ for numbered PNGs; FILE.png with --still")
      ->type_name("FILE")
      ->required();
  // The help text takes its range from the constant that RunRender passes to SizeOption, so the
  // two cannot drift apart.
  render->add_option("--size", options->size, "WIDTHxHEIGHT, " + SizeRangeText(kSmallestSize))->capture_default_str();
  render
      ->add_option("--fps", options->fps,
                   "Frames per second, " + std::to_string(kFewestFps) + " to " + std::to_string(kMostFps) +
                       ": 30, 29.97, 30000/1001")
      ->capture_default_str();
  render->add_option("--start", options->start, "Where in the audio to begin: seconds, mm:ss or hh:mm:ss")
      ->capture_default_str();
  render->add_option("--end", options->end, "Where in the audio to stop (default: its end)");
  render->add_option("--duration", options->duration, "How long to render (default: to the end)");
  AddModuleOption(*render, options->module);
  AddBackgroundOption(*render, options->background,
                      "Between frames: clear the buffer, fade it (short trails) or keep it");
  // This and --still-at are both accepted by the parser; CheckOptions refuses the pair.
  render->add_option("--still", options->still, "Write only frame N (counted from --start) as a PNG");
  render->add_option("--still-at", options->stillAt,
                     "Write only the frame on screen at this time after --start");
  render->add_option("--snapshot-out", options->snapshotOut,
                     "With --still: also write frame N's 1540-byte snapshot")
      ->type_name("FILE");
  render->add_option(
      "--buffer-out", options->bufferOut,
      "With --still: also write the buffer just before frame N is drawn (as `frame --in` reads it)")
      ->type_name("FILE");
  // These words must match what QualityName returns, because ParseQuality falls back to standard
  // for a word it does not find.
  render
      ->add_option("--quality", options->quality,
                   "Video size against fidelity: small, standard, high, or lossless (every pixel kept)")
      ->check(CLI::IsMember({"small", "standard", "high", "lossless"}))
      ->capture_default_str();
  // Bound to an optional and shown without a default, so leaving it out differs from every number
  // that could be typed.
  render->add_option("--crf", options->crf, "The encoder's constant rate factor, in place of --quality's");
  render->add_option("--preset", options->preset,
                     "x264's speed preset (default veryfast), or VP9's cpu-used 0-8");
  render->add_flag("--no-audio", options->noAudio, "A silent video");
  render->add_flag("-q,--quiet", options->quiet, "No progress and no summary");
  AddVerboseFlag(*render, options->verbose);
  AddForceFlag(*render, options->force);
  SetExamples(*render,
              {{"vortiga render ~/Music/song.flac -o song.mp4", "the whole song, 640x480 at 30 fps, with its sound"},
               {"vortiga render song.m4a -o song.mp4 --size 1920x1080 --start 1:00 --end 1:30", "half a minute, full HD"},
               {"vortiga render song.mp3 -o frames/ --fps 25", "numbered PNGs"},
               {"vortiga render --demo --still-at 7.6 -o still.png", "one frame of the built-in demo track"}});
  return {render, [options] { return RunRender(*options); }};
}

}  // namespace vortiga
