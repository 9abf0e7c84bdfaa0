// SPDX-License-Identifier: GPL-2.0-or-later
// The remembered settings' text on its own: what each line may say, what
// makes the file damaged and where, a written file read back the same, and
// where the file lives.
#include "host/live/live_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace vortiga;

namespace {

TEST(LiveSettings, EachLineTakenOrTheDamageNamed) {
  // The damage is compared as a whole string, so the wording and the line number are both pinned.
  // Keys may repeat, which lets one text try both ends of a range.
  struct Case {
    const char* text;
    const char* damage;  // "" when sound
  };
  const Case cases[] = {
      {"", ""},
      {"# only a comment\n\n   \n", ""},
      {"volume=0\nvolume=100\n", ""},
      {" background = keep \r\n", ""},
      {"size=1x1\nsize=3840x2160\n", ""},
      {"offset=-10000\noffset=10000\noffset=12.5\n", ""},
      {"source=alsa_output.pci-0000_00_1f.3.analog-stereo.monitor\n", ""},
      {"colour=blue\n", ""},  // a later version's key
      {"volume=101\n", "line 1: volume takes 0 to 100"},
      {"volume=-1\n", "line 1: volume takes 0 to 100"},
      {"volume=9x\n", "line 1: volume takes 0 to 100"},
      {"\nbackground=dim\n", "line 2: background takes clear, fade or keep"},
      {"size=3841x2160\n", "line 1: size takes WIDTHxHEIGHT, 1x1 to 3840x2160"},
      {"size=big\n", "line 1: size takes WIDTHxHEIGHT, 1x1 to 3840x2160"},
      {"offset=10000.5\n", "line 1: offset takes milliseconds from -10000 to 10000"},
      {"offset=nan\n", "line 1: offset takes milliseconds from -10000 to 10000"},
      {"source=\n", "line 1: source takes a source's name"},
      {"volume 80\n", "line 1: not key=value"},
      {"=80\n", "line 1: not key=value"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseLiveSettings(c.text).damage, c.damage) << c.text;
  }
}

TEST(LiveSettings, WrittenAndReadBackTheSame) {
  LiveSettings settings;
  settings.volume = 35;
  settings.background = Background::Keep;
  settings.size = FrameSize{1280, 720};
  settings.source = "out.monitor";
  // A negative value with a fraction that binary floating point holds exactly, so the comparison
  // after reading back can be for equality.
  settings.offsetMs = -42.5;
  const ParsedSettings read = ParseLiveSettings(FormatLiveSettings(settings));
  // Stops here on damage, as the fields would then say nothing about the round trip.
  ASSERT_EQ(read.damage, "");
  EXPECT_EQ(read.settings.volume, 35);
  EXPECT_EQ(read.settings.background, Background::Keep);
  // An assertion rather than an expectation, because the next lines dereference the size.
  ASSERT_TRUE(read.settings.size);
  EXPECT_EQ(read.settings.size->width, 1280);
  EXPECT_EQ(read.settings.size->height, 720);
  EXPECT_EQ(read.settings.source, "out.monitor");
  EXPECT_EQ(read.settings.offsetMs, -42.5);
  // Nothing set, nothing written but the heading.
  const ParsedSettings empty = ParseLiveSettings(FormatLiveSettings({}));
  // Asks whether each setting is present, not what it holds.
  EXPECT_FALSE(empty.settings.volume || empty.settings.background || empty.settings.size ||
               empty.settings.source || empty.settings.offsetMs);
}

TEST(LiveSettings, TheFileLivesUnderTheConfigFolder) {
  // The environment is a map, so the real one neither affects the test nor is changed by it.
  struct Case {
    std::map<std::string, std::string> env;
    const char* path;
  };
  // An XDG_CONFIG_HOME that is set but empty gives the same path as one that is missing: the
  // .config folder under HOME.
  const Case cases[] = {
      {{{"XDG_CONFIG_HOME", "/etc/user"}, {"HOME", "/home/a"}}, "/etc/user/vortiga/player.conf"},
      {{{"HOME", "/home/a"}}, "/home/a/.config/vortiga/player.conf"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/a"}}, "/home/a/.config/vortiga/player.conf"},
      // A relative one is not a base folder: passed over.
      {{{"XDG_CONFIG_HOME", "conf"}, {"HOME", "/home/a"}}, "/home/a/.config/vortiga/player.conf"},
  };
  for (const Case& c : cases) {
    // Stands in for getenv: null for a missing name, which differs from an empty value. The
    // pointer returned stays valid because c refers to the case in the array and is not a copy.
    const auto lookup = [&](const char* name) -> const char* {
      const auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(LiveSettingsPath(lookup).string(), c.path);
  }
}

}  // namespace
