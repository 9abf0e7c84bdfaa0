/*
 * Registers the render and demo-track subcommands on a CLI11 app and binds each option to a field
 * of a struct the caller owns. Nothing is run here: parsing fills the fields later, so the structs
 * must outlive the parse. The returned pointers let the caller ask which subcommand was chosen.
 */
#include "host/cli/render_cli.h"

namespace vortiga {

CLI::App* AddRenderCommand(CLI::App& app, RenderOptions& options, const std::string& defaultModule) {
  // Must come before --module is added, since capture_default_str copies the value the field has
  // at that moment into the help.
  options.module = defaultModule;
  auto* render = app.add_subcommand(
      "render", "Turn audio into a video of the visualization, every frame drawn by the module file.");
  // Not marked required, because --demo can take its place; nothing here checks that exactly one
  // of the two is given.
  render->add_option("audio", options.audio, "Audio file: WAV, FLAC, Ogg Vorbis, Opus, MP3, ...");
  render->add_flag("--demo", options.demo, "Use the built-in 20 s demo track instead of a file");
  render
      ->add_option("-o,--out", options.out,
                   "FILE.mp4, .mkv or .webm; FOLDER/ for numbered PNGs; FILE.png with --still")
      ->required();
  render->add_option("--size", options.size, "WIDTHxHEIGHT, up to 3840x2160")->capture_default_str();
  render->add_option("--fps", options.fps, "Frames per second, 1 to 240")->capture_default_str();
  render->add_option("--start", options.start, "Where in the audio to begin, in seconds")
      ->capture_default_str();
  render->add_option("--duration", options.duration, "How many seconds to render (default: to the end)");
  render->add_option("--module", options.module, "Module file")->capture_default_str();
  // A word outside the set is refused during parsing, so it never reaches the code that uses the
  // field.
  render
      ->add_option("--background", options.background,
                   "Between frames: clear the buffer, fade it (short trails) or keep it")
      ->check(CLI::IsMember({"clear", "fade", "keep"}))
      ->capture_default_str();
  render->add_option("--still", options.still, "Write only frame N (counted from --start) as a PNG");
  render->add_option("--snapshot-out", options.snapshotOut,
                     "With --still: also write frame N's 1540-byte snapshot");
  render->add_option(
      "--buffer-out", options.bufferOut,
      "With --still: also write the buffer just before frame N is drawn (as `frame --in` reads it)");
  render->add_flag("-q,--quiet", options.quiet, "No progress bar and no summary");
  return render;
}

CLI::App* AddDemoTrackCommand(CLI::App& app, DemoTrackOptions& options) {
  auto* demo = app.add_subcommand("demo-track", "Write the built-in demo track as a WAV file.");
  demo->add_option("--out", options.out, "WAV file to write")->required();
  return demo;
}

}  // namespace vortiga
