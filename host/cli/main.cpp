// vortiga: our own stand-in for the player. It loads a module file the way
// the player does and drives it: describe it, draw one frame from files, or
// draw the built-in snapshot to a picture.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "host/cli/commands.h"
#include "host/host_error.h"
#include "host/platform/module_loader.h"
#if defined(VORTIGA_HAVE_RENDER)
#include "host/cli/render_cli.h"
#endif

namespace vortiga {

namespace {

constexpr int kUsageOrInputError = 2;
constexpr int kRunFailure = 1;

int Fail(const std::string& message, int status = kUsageOrInputError) {
  std::fprintf(stderr, "vortiga: %s\n", message.c_str());
  return status;
}

}  // namespace

}  // namespace vortiga

int main(int argc, char** argv) {
  using namespace vortiga;
  CLI::App app{"vortiga: load a Vortiga module file the way the player does, and drive it."};
  app.require_subcommand(1);
  const std::string defaultModule = DefaultModulePath();

  InfoOptions info{defaultModule};
  auto* infoCommand =
      app.add_subcommand("info", "Describe a module: its descriptor, hooks and version block.");
  infoCommand->add_option("--module", info.module, "Module file")->capture_default_str();

  FrameOptions frame;
  frame.module = defaultModule;
  auto* frameCommand = app.add_subcommand(
      "frame", "Make one DrawFrame call on a buffer of little-endian 32-bit words read from a file.");
  frameCommand->add_option("--module", frame.module, "Module file")->capture_default_str();
  frameCommand->add_option("--width", frame.width, "Frame width; may be 0 or negative")->required();
  frameCommand->add_option("--height", frame.height, "Frame height; may be 0 or negative")->required();
  frameCommand->add_option("--pitch", frame.pitch,
                           "Row pitch in pixels (default: width if positive, else 0)");
  frameCommand->add_option("--snapshot", frame.snapshot, "Audio snapshot file, at least 1296 bytes")
      ->required();
  frameCommand->add_option("--in", frame.in, "Buffer before the call: height x pitch words (default: zeros)");
  frameCommand->add_option("--out", frame.out, "Where to write the buffer after the call")->required();
  frameCommand->add_option("--repeat", frame.repeat, "Frames to draw, one over the other")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000000000));
  frameCommand
      ->add_option("--threads", frame.threads,
                   "Threads drawing at once, each into its own copy of the buffer and snapshot; each "
                   "result must match a single-threaded run")
      ->capture_default_str()
      ->check(CLI::Range(1, 256));
  frameCommand->add_flag("--timing", frame.timing, "Print the drawing's wall time on stderr");

  SnapshotOptions snapshot;
  auto* snapshotCommand = app.add_subcommand("snapshot", "Write the built-in demo snapshot to a file.");
  snapshotCommand->add_option("--out", snapshot.out, "Snapshot file to write")->required();

#if defined(VORTIGA_HAVE_PNG)
  PictureOptions picture;
  picture.module = defaultModule;
  auto* pictureCommand = app.add_subcommand(
      "picture", "Draw one frame on a black buffer and save it as PNG, each word read as 0x00RRGGBB.");
  pictureCommand->add_option("--module", picture.module, "Module file")->capture_default_str();
  pictureCommand->add_option("--width", picture.width, "Width in pixels")->capture_default_str();
  pictureCommand->add_option("--height", picture.height, "Height in pixels")->capture_default_str();
  pictureCommand->add_option("--snapshot", picture.snapshot,
                             "Audio snapshot file (default: the built-in one)");
  pictureCommand->add_option("--out", picture.out, "PNG file to write")->required();
#endif
#if defined(VORTIGA_HAVE_RENDER)
  RenderOptions render;
  auto* renderCommand = AddRenderCommand(app, render, defaultModule);
  DemoTrackOptions demoTrack;
  auto* demoTrackCommand = AddDemoTrackCommand(app, demoTrack);
#endif

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return Fail(e.what());
  }

  try {
    if (*infoCommand) return RunInfo(info);
    if (*frameCommand) return RunFrame(frame);
    if (*snapshotCommand) return RunSnapshot(snapshot);
#if defined(VORTIGA_HAVE_PNG)
    if (*pictureCommand) return RunPicture(picture);
#endif
#if defined(VORTIGA_HAVE_RENDER)
    if (*renderCommand) return RunRender(render);
    if (*demoTrackCommand) return RunDemoTrack(demoTrack);
#endif
  } catch (const RunError& e) {
    return Fail(e.what(), kRunFailure);
  } catch (const std::exception& e) {  // HostError and the rare std::bad_alloc alike
    return Fail(e.what());
  }
  return Fail("no subcommand given; see --help");
}
