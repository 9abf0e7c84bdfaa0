// SPDX-License-Identifier: GPL-2.0-or-later
// host/audio: a sound file opened for streaming, read as two planar float
// channels whatever the file holds.
//
// libsndfile reads what it knows (WAV, AIFF, FLAC, Ogg Vorbis and Opus, MP3,
// ...): it seeks to the sample and its lengths are exact. Whatever it does not
// recognise, and WAV written to a pipe (sizes 0xFFFFFFFF), goes to
// libavformat (av_sound.h). A pipe, a FIFO or standard input ("-") is read
// once into an unlinked temporary file, so it is decoded like any other file
// and its length is known before the first frame.
//
// The file's title, artist and album come with it (sound_tags.h).
//
// Mono is fed to both channels, more than two channels give their first two.
// Nothing is loaded whole: each read decodes only the frames asked for, so a
// two-hour file costs no more memory than a two-second one.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/audio/sound_decoder.h"
#include "host/audio/sound_tags.h"

namespace vortiga {

struct SoundSource {
  std::string name;         // for messages: the path, or what the bytes are
  std::int64_t rate = 0;    // frames per second
  std::int64_t frames = 0;  // as the header announces them
  // An MP3 without a length tag announces a length estimated from its size;
  // ending up to 5 % early is then no damage.
  bool estimatedLength = false;
  int channels = 0;           // in the file; we read the first two
  std::int64_t position = 0;  // the next frame a read returns
  std::string decoderName;    // "libsndfile", or "libavcodec" and the codec
  std::string readable;       // the path the decoder opened; empty for bytes in memory
  SoundTags tags;
  std::shared_ptr<SoundDecoder> decoder;
  std::shared_ptr<void> keep;      // what the decoder reads from (a spooled pipe); outlives it
  std::vector<float> interleaved;  // scratch for one read
};

// Throws AudioError naming the file when it is missing, unreadable, not
// audio, empty, or at a sample rate outside the analysis core's
// kLowestRate ... kHighestRate. "-" is standard input.
SoundSource OpenSoundFile(const std::string& path);

// The same sound opened again from its start, through a decoder of its own:
// the same samples, read at a pace of their own (a video's sound track runs
// ahead of its frames). Throws AudioError for a source held in memory.
SoundSource ReopenSoundSource(const SoundSource& source);

// Wraps a handle that sf_open or sf_open_virtual returned (or null, after a
// failed open) and checks it the way OpenSoundFile does.
SoundSource AdoptSoundFile(SNDFILE* file, const SF_INFO& info, const std::string& name);

// The checks every way in shares: a rate we decode, channels, a length.
void CheckSoundRate(std::int64_t rate, const std::string& name);
void CheckSoundSource(const SoundSource& source);

// Decodes up to left.size() frames (left and right have the same size) from
// the current position and returns how many it got; fewer only at the end of
// the audio. Throws AudioError when the file ends before its header said.
std::size_t ReadStereo(SoundSource& source, std::span<float> left, std::span<float> right);

// Moves the read position forward to `frame`, seeking where the format can
// and decoding past the rest where it cannot.
void SkipTo(SoundSource& source, std::int64_t frame);

}  // namespace vortiga
