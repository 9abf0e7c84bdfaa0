// SPDX-License-Identifier: GPL-2.0-or-later
// What `render -o` is told to write, from the name alone (and whether a
// folder or device of that name exists): the kind of output, the container, or a refusal.
#include "host/render/render_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/host_error.h"

namespace vortiga {
namespace {

TEST(PlanOutput, TellsTheKindFromTheName) {
  const std::string folder = ::testing::TempDir() + "plan-output-folder";
  std::filesystem::create_directories(folder);
  struct Case {
    std::string out;
    bool still;
    std::optional<OutputKind> kind;  // none: refused
    Container container = Container::Mp4;
  };
  const Case cases[] = {
      {"song.mp4", false, OutputKind::Video, Container::Mp4},
      {"SONG.MP4", false, OutputKind::Video, Container::Mp4},
      {"dir.d/song.mkv", false, OutputKind::Video, Container::Matroska},
      {"song.Mkv", false, OutputKind::Video, Container::Matroska},
      {"song.webm", false, OutputKind::Video, Container::WebM},
      {"frames/", false, OutputKind::Pictures},
      {folder, false, OutputKind::Pictures},  // an existing folder needs no slash
      {folder + "/", false, OutputKind::Pictures},
      {"still.png", true, OutputKind::Still},
      {"still.PNG", true, OutputKind::Still},
      {"still.png", false, std::nullopt},  // a PNG sequence is a folder
      {"song.avi", false, std::nullopt},
      {"song", false, std::nullopt},
      {".mp4", false, std::nullopt},  // a hidden file with no extension
      {"song.mp4", true, std::nullopt},
      {"/dev/null", true, OutputKind::Still},  // a device takes a PNG whatever its name
      {"/dev/null", false, std::nullopt},      // but a video's container is told by the name
      {"frames/", true, std::nullopt},
      {folder, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out + (c.still ? " with --still" : ""));
    if (!c.kind) {
      EXPECT_THROW(PlanOutput(c.out, c.still), HostError);
      continue;
    }
    const OutputPlan plan = PlanOutput(c.out, c.still);
    EXPECT_EQ(plan.kind, *c.kind);
    EXPECT_EQ(plan.path, c.out);
    if (plan.kind == OutputKind::Video) EXPECT_EQ(plan.container, c.container);
  }
}

TEST(PlanOutput, RefusalsNameTheOutput) {
  try {
    PlanOutput("song.avi", false);
    FAIL() << "an .avi is no output we write";
  } catch (const HostError& e) {
    EXPECT_NE(std::string(e.what()).find("'song.avi'"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vortiga
