// host: the subcommands of `vortiga`. Each throws HostError on a failure
// the user can mend, and returns the process exit status otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vortiga {

struct InfoOptions {
  std::string module;
};
int RunInfo(const InfoOptions& options);

struct FrameOptions {
  std::string module;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::optional<std::int32_t> pitch;
  std::string snapshot;
  std::optional<std::string> in;
  std::string out;
  int repeat = 1;   // frames drawn one over the other
  int threads = 1;  // buffers drawn at once, each checked against a single-threaded run
  bool timing = false;
};
int RunFrame(const FrameOptions& options);

struct SnapshotOptions {
  std::string out;
};
int RunSnapshot(const SnapshotOptions& options);

struct PictureOptions {
  std::string module;
  std::int32_t width = 640;
  std::int32_t height = 480;
  std::optional<std::string> snapshot;
  std::string out;
};
int RunPicture(const PictureOptions& options);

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
};
int RunRender(const RenderOptions& options);

struct DemoTrackOptions {
  std::string out;
};
int RunDemoTrack(const DemoTrackOptions& options);

}  // namespace vortiga
