// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/sound_tags.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "host/audio/quiet_decoders.h"

namespace vortiga {

namespace {

// The first of `keys` the dictionary holds (matched whatever their case).
std::string Tag(const AVDictionary* metadata, std::initializer_list<const char*> keys) {
  // The order of the keys is the order of preference. A tag that is there but blank counts as
  // absent, so an artist of two spaces lets album_artist answer.
  for (const char* key : keys) {
    if (const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0)) {
      std::string text = TrimTag(entry->value ? entry->value : "");
      if (!text.empty()) return text;
    }
  }
  return "";
}

// Writes only the fields still empty, so the dictionary passed first wins and a later call can but
// fill gaps.
void FillFrom(const AVDictionary* metadata, SoundTags& tags) {
  if (tags.title.empty()) tags.title = Tag(metadata, {"title"});
  if (tags.artist.empty()) tags.artist = Tag(metadata, {"artist", "album_artist", "author"});
  if (tags.album.empty()) tags.album = Tag(metadata, {"album"});
}

}  // namespace

std::string TrimTag(std::string text) {
  constexpr const char* kPadding = " \t\r\n";
  // Cuts at the first NUL, and keeps the whole text when there is none, since find then gives
  // npos. "  Song " followed by NULs becomes "  Song "; first is 2, the last kept character is at
  // 5, and 5 - 2 + 1 = 4 characters remain.
  text = text.substr(0, text.find('\0'));
  const std::size_t first = text.find_first_not_of(kPadding);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kPadding) - first + 1);
}

SoundTags ReadAvTags(const std::string& path) {
  SoundTags tags;
  QuietDecoders();  // a file it cannot read is only a file without names
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* format = nullptr;
  // The "file:" prefix keeps a path with a colon in it from being taken for another protocol. On
  // failure libavformat frees the context itself, so the early return below has nothing to close.
  const int opened = avformat_open_input(&format, ("file:" + path).c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return tags;
  // The container's tags go in before the stream's, so they take precedence where both name the
  // same thing.
  FillFrom(format->metadata, tags);
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      FillFrom(format->streams[i]->metadata, tags);
      break;
    }
  }
  avformat_close_input(&format);
  return tags;
}

std::string TagLine(const SoundTags& tags, const std::string& fallback) {
  if (tags.title.empty()) return fallback;
  if (tags.artist.empty()) return tags.title;
  return tags.artist + " \u2013 " + tags.title;
}

}  // namespace vortiga
