// SPDX-License-Identifier: GPL-2.0-or-later
// The encoder settings `vortiga render` gives a video, one argument a line,
// for bench/render-vs-showwaves to hand ffmpeg's showwaves the very same.
//
// usage: encoder_arguments mp4|mkv|webm
#include <cstdio>
#include <cstring>

#include "host/video/ffmpeg_arguments.h"

int main(int argc, char** argv) {
  using vortiga::Container;
  const char* name = argc == 2 ? argv[1] : "";
  const Container container = std::strcmp(name, "mkv") == 0    ? Container::Matroska
                              : std::strcmp(name, "webm") == 0 ? Container::WebM
                                                               : Container::Mp4;
  if (argc != 2 || (container == Container::Mp4 && std::strcmp(name, "mp4") != 0)) {
    std::fprintf(stderr, "usage: encoder_arguments mp4|mkv|webm\n");
    return 2;
  }
  for (const std::string& argument : vortiga::EncoderArguments(container))
    std::printf("%s\n", argument.c_str());
  return 0;
}
