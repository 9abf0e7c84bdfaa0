// SPDX-License-Identifier: GPL-2.0-or-later
// host/audio: what a sound file says it is: its title, artist and album,
// read by the decoder that opens it (libsndfile's strings for WAV, AIFF,
// FLAC and Ogg; libavformat's metadata for the rest, and for the names
// libsndfile leaves out of a file it reads, such as an AIFF's ID3 chunk).
// Each value is trimmed of the spaces and NULs tags are padded with; a tag
// not there is empty.
#pragma once

#include <string>

namespace vortiga {

struct SoundTags {
  std::string title, artist, album;
};

// The names libavformat finds in the container's header and in its first
// audio stream's (where Ogg Opus keeps them); empty tags where it cannot open
// the file. Reads the header only, never the sound.
SoundTags ReadAvTags(const std::string& path);

// A tag's text as shown: without the spaces, tabs, newlines and NULs around it.
std::string TrimTag(std::string text);

// What a player shows for a file: "Artist – Title" when the file names
// both, the title alone without an artist, else `fallback` (its file name).
std::string TagLine(const SoundTags& tags, const std::string& fallback);

}  // namespace vortiga
