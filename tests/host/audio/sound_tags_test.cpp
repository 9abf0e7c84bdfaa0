// SPDX-License-Identifier: GPL-2.0-or-later
// The names a sound file carries, read from files ffmpeg tags as a user's
// tagger would: each format through the decoder that opens it, and the line
// a player shows for it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/audio/sound_source.h"
#include "host/audio/sound_tags.h"

extern char** environ;

using namespace vortiga;

namespace {

// Half a second of a tone, written by ffmpeg with `metadata` ("key=value"
// each) and the muxer's `options`.
std::string MakeTagged(const std::string& name, const std::vector<std::string>& metadata,
                       const std::vector<std::string>& options = {}) {
  const std::string path = testing::TempDir() + std::to_string(getpid()) + "-" + name;
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                   "sine=frequency=440:sample_rate=44100:duration=0.5", "-ac", "2"};
  for (const std::string& tag : metadata) {
    args.push_back("-metadata");
    args.push_back(tag);
  }
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(path);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ), 0) << "ffmpeg is installed";
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ffmpeg made " << name;
  return path;
}

const std::vector<std::string> kFull = {"title=Night Drive", "artist=The Tones", "album=Signals"};

struct TagCase {
  std::string file;
  std::vector<std::string> metadata;
  std::string decoder;  // how the decoder's name begins
  SoundTags expected;
  std::string line;
  std::vector<std::string> options = {};
};

TEST(SoundTags, EachFormatsNamesThroughItsOwnDecoder) {
  const SoundTags full{"Night Drive", "The Tones", "Signals"};
  const std::string fullLine = "The Tones \u2013 Night Drive";
  const std::vector<TagCase> cases = {
      // libsndfile's own strings: WAV's INFO list, FLAC's and Ogg's comments
      {"full.wav", kFull, "libsndfile", full, fullLine},
      {"full.flac", kFull, "libsndfile", full, fullLine},
      {"full.ogg", kFull, "libsndfile", full, fullLine},
      {"full.opus", kFull, "libsndfile", full, fullLine},
      // AIFF names its title in a chunk of its own, and the rest in an ID3 chunk
      {"name.aiff", kFull, "libsndfile", {"Night Drive", "", ""}, "Night Drive"},
      {"id3.aiff", kFull, "libsndfile", full, fullLine, {"-write_id3v2", "1"}},
      // ID3 in an MP3 libsndfile decodes: libavformat finds the names
      {"full.mp3", kFull, "libsndfile", full, fullLine},
      // what libsndfile does not read at all
      {"full.m4a", kFull, "libavcodec", full, fullLine},
      {"full.wma", kFull, "libavcodec", full, fullLine},
      // a title alone is shown alone; an artist alone is no title
      {"title.flac", {"title=Only A Title"}, "libsndfile", {"Only A Title", "", ""}, "Only A Title"},
      {"title.m4a", {"title=Only A Title"}, "libavcodec", {"Only A Title", "", ""}, "Only A Title"},
      {"artist.wav", {"artist=Nobody Named It"}, "libsndfile", {"", "Nobody Named It", ""}, "artist.wav"},
      {"album.ogg", {"album=Just An Album"}, "libsndfile", {"", "", "Just An Album"}, "album.ogg"},
      // nothing tagged: the file's name
      {"bare.wav", {}, "libsndfile", {}, "bare.wav"},
      {"bare.mp3", {}, "libsndfile", {}, "bare.mp3"},
      {"bare.m4a", {}, "libavcodec", {}, "bare.m4a"},
      // padding trimmed, letters beyond ASCII kept whole, blank tags none at all
      {"padded.flac", {"title=  Spaced Out \t", "artist= Élodie Ça "}, "libsndfile",
       {"Spaced Out", "\u00c9lodie \u00c7a", ""}, "\u00c9lodie \u00c7a \u2013 Spaced Out"},
      {"blank.m4a", {"title=   ", "artist=Someone"}, "libavcodec", {"", "Someone", ""}, "blank.m4a"},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = MakeTagged(c.file, c.metadata, c.options);
    const SoundSource source = OpenSoundFile(path);
    EXPECT_EQ(source.decoderName.rfind(c.decoder, 0), 0u) << source.decoderName;
    EXPECT_EQ(source.tags.title, c.expected.title);
    EXPECT_EQ(source.tags.artist, c.expected.artist);
    EXPECT_EQ(source.tags.album, c.expected.album);
    EXPECT_EQ(TagLine(source.tags, c.file), c.line);
    // Opened again (a seek back), the file keeps its names.
    EXPECT_EQ(ReopenSoundSource(source).tags.title, c.expected.title);
    std::filesystem::remove(path);
  }
}

TEST(SoundTags, APipesNamesAreReadFromWhatItCarried) {
  const std::string tagged = MakeTagged("piped.flac", kFull);
  const std::string fifo = testing::TempDir() + std::to_string(getpid()) + "-tags.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    execlp("cp", "cp", tagged.c_str(), fifo.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const SoundSource source = OpenSoundFile(fifo);
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_EQ(TagLine(source.tags, "tags.fifo"), "The Tones \u2013 Night Drive");
  EXPECT_EQ(source.tags.album, "Signals");
  std::filesystem::remove(fifo);
  std::filesystem::remove(tagged);
}

TEST(SoundTags, TrimmingLeavesTheTextBetween) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""}, {"   ", ""}, {"\t\n", ""}, {"a", "a"}, {"  a b  ", "a b"},
      {std::string("Title\0\0\0", 8), "Title"},  // a fixed-width field's padding
      {"\r\nLine\r\n", "Line"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimTag(c.in), c.out) << "'" << c.in << "'";
}

}  // namespace
