// SPDX-License-Identifier: GPL-2.0-or-later
// The play list: files as named, folders as their sound files in order.
#include "host/live/play_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/host_error.h"

using namespace vortiga;

namespace {

TEST(PlayList, FolderEntriesAreTakenBySoundExtensions) {
  for (const char* name : {"01 Song.flac", "a.MP3", "b.wav", "c.opus", "d.Ogg", "e.m4a"}) {
    EXPECT_TRUE(LooksLikeSound(name)) << name;
  }
  // Only the last extension counts, so .wav.part is refused, and a bare flac without a dot is a
  // name, not an extension.
  for (const char* name : {"cover.jpg", "album.cue", "notes.txt", "flac", ".wav.part"}) {
    EXPECT_FALSE(LooksLikeSound(name)) << name;
  }
}

TEST(PlayList, FoldersGiveTheirSoundFilesInPathOrderAndFilesStayAsNamed) {
  // The seed can be the same in two runs, so anything left by an earlier one is removed before the
  // folders are made.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("vortiga-play-list-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "album" / "cd2");
  for (const char* name :
       {"album/02 b.flac", "album/01 a.flac", "album/cover.jpg", "album/cd2/01 c.mp3", "empty.txt"}) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // folder is read.
    std::ofstream(dir / name) << "x";
  }
  std::filesystem::create_directories(dir / "pictures");
  std::ofstream(dir / "pictures" / "p.png") << "x";

  // The second path does not exist, which shows that a named file is passed on without being
  // looked up.
  const std::vector<std::string> list =
      ExpandPlayList({(dir / "album").string(), (dir / "not there.wav").string()});
  const std::vector<std::string> expected = {
      (dir / "album" / "01 a.flac").string(), (dir / "album" / "02 b.flac").string(),
      (dir / "album" / "cd2" / "01 c.mp3").string(), (dir / "not there.wav").string()};
  EXPECT_EQ(list, expected);
  // A folder without a single sound file is an error, not an empty list.
  EXPECT_THROW(ExpandPlayList({(dir / "pictures").string()}), HostError);
  std::filesystem::remove_all(dir);
}

}  // namespace
