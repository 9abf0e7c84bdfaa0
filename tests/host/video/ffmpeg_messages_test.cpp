// SPDX-License-Identifier: GPL-2.0-or-later
// What the tool makes of ffmpeg: the line quoted when it fails, and the
// MP4 it is asked for where the output cannot be sought.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/video/ffmpeg_arguments.h"
#include "host/video/ffmpeg_process.h"

using namespace vortiga;

namespace {

// Checks two steps around ffmpeg on strings alone: turning its messages into one short reason, and
// turning a job into an argument list. FfmpegReason gets the messages with the temporary path and
// the user's name for it, and its whole result is compared. FfmpegArguments is called on one job
// that is changed between calls, so the later checks depend on the changes before them.
TEST(FfmpegReason, TheFirstLineNamingAnErrorAndTheLast) {
  const std::string path = "small/.vtg-5LFj3U", name = "small/out.mp4";
  struct Case {
    const char* what;
    std::string messages, reason;
  };
  // In the first case the middle line is dropped, the address after @ and the trailing dashes go,
  // and the two lines left are joined by a semicolon. A sole line is quoted once, not as both
  // first and last.
  const Case cases[] = {
      {"the reason comes before where it gave up",
       "[mp4 @ 0x55cfd62ac940] muxer does not support non seekable output\n"
       "Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument\n"
       "Error initializing output stream 0:1 -- \n",
       "mp4: muxer does not support non seekable output; Error initializing output stream 0:1"},
      {"the temporary shown as the user's name",
       "[out#0/matroska @ 0x1f] Error opening output file:small/.vtg-5LFj3U.\n"
       "Error opening output files: No space left on device\n",
       "out#0/matroska: Error opening output small/out.mp4.; Error opening output files: No space left on "
       "device"},
      {"one line alone", "av_interleaved_write_frame(): No space left on device\n",
       "av_interleaved_write_frame(): No space left on device"},
      {"no line names an error: the last", "frame=  10 fps=0.0\r\nconversion stopped\n\n",
       "conversion stopped"},
      {"nothing at all", "", "no message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FfmpegReason(c.messages, path, name), c.reason);
  }
}

TEST(FfmpegArguments, AnMp4ThatCannotBeSoughtComesInFragments) {
  VideoJob job{"ffmpeg", Container::Mp4, 16, 16, {30, 1}, 44100, {}, "out.mp4"};
  const auto has = [](const std::vector<std::string>& arguments, const std::string& word) {
    return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
  };
  EXPECT_TRUE(has(FfmpegArguments(job), "+faststart"));
  job.seekable = false;
  EXPECT_FALSE(has(FfmpegArguments(job), "+faststart"));
  EXPECT_TRUE(has(FfmpegArguments(job), "+frag_keyframe+empty_moov+default_base_moof"));
  job.container = Container::Matroska;  // Matroska streams as it is
  // The job on the right leaves seekable at its default, so equality shows the flag changes
  // nothing for Matroska.
  EXPECT_EQ(FfmpegArguments(job),
            FfmpegArguments({"ffmpeg", Container::Matroska, 16, 16, {30, 1}, 44100, {}, "out.mp4"}));
}

}  // namespace
