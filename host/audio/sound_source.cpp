// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/sound_source.h"
#include "host/audio/quiet_decoders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/snapshot_maker.h"
#include "host/audio/audio_error.h"
#include "host/audio/av_sound.h"
#include "host/audio/spooled_input.h"
#include "host/platform/files.h"
#include "host/platform/interrupt.h"
#include "host/text.h"

namespace vortiga {

namespace {

// Far beyond any real recording (about 70 years at 768 kHz), and small
// enough that frame arithmetic in 64 bits never overflows.
constexpr std::int64_t kMostFrames = std::int64_t{1} << 50;
constexpr std::size_t kChunkFrames = 4096;

// libsndfile plays a WAV or AIFF file whose data chunk is cut short, and only
// notes it in its log as "data : <announced> (should be <held>)".
bool DataChunkCutShort(SNDFILE* file) {
  std::string log(8192, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size()));
  for (std::size_t at = log.find("\ndata"); at != std::string::npos; at = log.find("\ndata", at + 1)) {
    const std::size_t end = log.find('\n', at + 1);
    if (log.substr(at, end - at).find("should be") != std::string::npos) return true;
  }
  return false;
}

// A WAV written to a pipe cannot go back to fill in its sizes, and leaves
// them at 0xFFFFFFFF (or 0): not a cut-short file, but one libsndfile
// does not read to its end.
bool StreamedWav(SNDFILE* file) {
  std::string log(8192, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size()));
  return log.find("\ndata : 4294967295") != std::string::npos ||
         log.find("\ndata : 0 (") != std::string::npos || log.find("RIFF : 4294967295") != std::string::npos;
}

class SndfileDecoder final : public SoundDecoder {
 public:
  explicit SndfileDecoder(SNDFILE* file) : file_(file, sf_close) {}
  std::size_t Read(float* interleaved, std::size_t frames) override {
    return std::size_t(sf_readf_float(file_.get(), interleaved, sf_count_t(frames)));
  }
  bool Seek(std::int64_t frame) override { return sf_seek(file_.get(), frame, SEEK_SET) == frame; }

 private:
  std::shared_ptr<SNDFILE> file_;
};

SoundTags SndfileTags(SNDFILE* file) {
  const auto text = [file](int which) {
    const char* got = sf_get_string(file, which);
    return TrimTag(got ? got : "");
  };
  return {text(SF_STR_TITLE), text(SF_STR_ARTIST), text(SF_STR_ALBUM)};
}

// libsndfile's names first; what it leaves out (names in chunks it does not
// read, such as an AIFF's ID3 chunk) libavformat fills in.
void FillMissingTags(SoundTags& tags, const std::string& readable) {
  if (!tags.title.empty() && !tags.artist.empty() && !tags.album.empty()) return;
  const SoundTags more = ReadAvTags(readable);
  for (auto field : {&SoundTags::title, &SoundTags::artist, &SoundTags::album}) {
    if ((tags.*field).empty()) tags.*field = more.*field;
  }
}

struct Refused {
  SoundSource source;
  std::string error;  // empty when libsndfile took the file
  bool recognised = true;
};

}  // namespace

void CheckSoundRate(std::int64_t rate, const std::string& name) {
  if (rate < kLowestRate || rate > kHighestRate) {
    throw AudioError("audio file '" + name + "' has a sample rate of " + std::to_string(rate) + " Hz; " +
                     std::to_string(kLowestRate) + " to " + std::to_string(kHighestRate) +
                     " Hz are supported");
  }
}

void CheckSoundSource(const SoundSource& source) {
  const std::string& name = source.name;
  if (source.channels < 1) throw AudioError("audio file '" + name + "' has no channels");
  CheckSoundRate(source.rate, name);
  if (source.frames <= 0) throw AudioError("audio file '" + name + "' holds no audio");
  // Ogg files that lost their last page report the largest count there is.
  if (source.frames > kMostFrames) {
    throw AudioError("audio file '" + name + "' is truncated or damaged: its length cannot be told");
  }
}

SoundSource AdoptSoundFile(SNDFILE* file, const SF_INFO& info, const std::string& name) {
  if (file == nullptr) {
    throw AudioError("cannot read audio file '" + name + "': " + sf_strerror(nullptr));
  }
  SoundSource source;
  source.decoder = std::make_shared<SndfileDecoder>(file);
  source.decoderName = "libsndfile";
  source.name = name;
  source.rate = info.samplerate;
  source.frames = info.frames;
  source.channels = info.channels;
  source.estimatedLength = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
  source.tags = SndfileTags(file);
  CheckSoundSource(source);
  if (DataChunkCutShort(file)) {
    throw AudioError("audio file '" + name + "' is truncated: it holds less audio than its header announces");
  }
  return source;
}

namespace {

// libsndfile first, where it knows the format and the file is whole;
// libavformat for the rest. Refusals keep libsndfile's words when neither
// finds a container it knows.
SoundSource OpenEitherDecoder(const std::string& readable, const std::string& name) {
  QuietDecoders();
  SF_INFO info{};
  SNDFILE* file = sf_open(readable.c_str(), SFM_READ, &info);
  const std::string sndfileError = file ? "" : sf_strerror(nullptr);
  if (file != nullptr && !StreamedWav(file)) {
    SoundSource source = AdoptSoundFile(file, info, name);
    source.readable = readable;
    FillMissingTags(source.tags, readable);
    return source;
  }
  if (file != nullptr) sf_close(file);
  try {
    SoundSource source = OpenAvSound(readable, name);
    source.readable = readable;
    source.tags = ReadAvTags(readable);
    return source;
  } catch (const UnknownContainer&) {
    throw AudioError("cannot read audio file '" + name + "': " + sndfileError);
  }
}

}  // namespace

SoundSource OpenSoundFile(const std::string& path) {
  const bool standardInput = path == "-";
  const std::string name = standardInput ? "standard input" : path;
  namespace fs = std::filesystem;
  fs::file_type type = fs::file_type::fifo;  // standard input: read like a pipe, whatever it is
  if (!standardInput) {
    std::error_code ec;
    type = fs::status(path, ec).type();
    if (ec) throw AudioError("cannot read audio file '" + path + "': " + ec.message());
    if (type == fs::file_type::directory)
      throw AudioError("cannot read audio file '" + path + "': is a folder");
    if (type == fs::file_type::regular && fs::file_size(path, ec) == 0 && !ec) {
      throw AudioError("audio file '" + path + "' is empty");
    }
    // /dev/zero or a disk would be read for ever: only files and pipes hold sound.
    if (type == fs::file_type::character || type == fs::file_type::block) {
      throw AudioError("cannot read audio file '" + path + "': a device, not a file or a pipe");
    }
  }
  if (type == fs::file_type::regular) return OpenEitherDecoder(path, name);

  // A pipe is read once, to its end, before anything is decoded.
  int fd = kStandardInput;
  if (!standardInput) {
    // A FIFO waits here for its writer; a signal ends the wait.
    fd = OpenForReading(path);
    if (fd < 0) {
      const int error = errno;
      ThrowIfInterrupted();
      throw AudioError("cannot read audio file '" + path + "': " + std::strerror(error));
    }
  }
  const auto spool = SpoolInput(fd, !standardInput, "'" + name + "'");
  if (spool->bytes == 0) throw AudioError("audio file '" + name + "' is empty");
  SoundSource source = OpenEitherDecoder(spool->path, name);
  source.keep = spool;
  return source;
}

SoundSource ReopenSoundSource(const SoundSource& source) {
  if (source.readable.empty()) throw AudioError("'" + source.name + "' cannot be opened again");
  SoundSource again;
  if (source.decoderName == "libsndfile") {
    SF_INFO info{};
    again = AdoptSoundFile(sf_open(source.readable.c_str(), SFM_READ, &info), info, source.name);
  } else {
    again = OpenAvSound(source.readable, source.name, source.frames);  // counted once is enough
  }
  again.readable = source.readable;
  again.keep = source.keep;
  again.tags = source.tags;
  return again;
}

std::size_t ReadStereo(SoundSource& source, std::span<float> left, std::span<float> right) {
  const auto channels = std::size_t(source.channels);
  std::size_t done = 0;
  while (done < left.size() && source.position < source.frames) {
    const std::size_t want =
        std::min({kChunkFrames, left.size() - done, std::size_t(source.frames - source.position)});
    source.interleaved.resize(want * channels);
    const std::size_t got = source.decoder->Read(source.interleaved.data(), want);
    for (std::size_t i = 0; i < got; ++i) {
      left[done + i] = source.interleaved[i * channels];
      right[done + i] = source.interleaved[i * channels + (channels > 1 ? 1 : 0)];
    }
    done += got;
    source.position += std::int64_t(got);
    if (got == 0 && source.estimatedLength && source.position >= source.frames - source.frames / 20) {
      source.frames = source.position;  // the real end, a little before the estimate
      break;
    }
    if (got == 0) {
      throw AudioError("audio file '" + source.name + "' is truncated or damaged: decoding stops at " +
                       Seconds(double(source.position) / double(source.rate)) + " of the " +
                       Seconds(double(source.frames) / double(source.rate)) + " it announces");
    }
  }
  return done;
}

void SkipTo(SoundSource& source, std::int64_t frame) {
  frame = std::min(frame, source.frames);
  if (frame <= source.position) return;
  if (source.decoder->Seek(frame)) {
    source.position = frame;
    return;
  }
  std::vector<float> left(kChunkFrames), right(kChunkFrames);
  while (source.position < frame) {
    const auto step = std::size_t(std::min<std::int64_t>(frame - source.position, kChunkFrames));
    ReadStereo(source, std::span(left).first(step), std::span(right).first(step));
  }
}

}  // namespace vortiga
