#include "host/audio/sound_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "analysis/snapshot_maker.h"
#include "host/audio/audio_error.h"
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

}  // namespace

SoundSource AdoptSoundFile(SNDFILE* file, const SF_INFO& info, const std::string& name) {
  if (file == nullptr) {
    throw AudioError("cannot read audio file '" + name + "': " + sf_strerror(nullptr));
  }
  SoundSource source;
  source.file = std::shared_ptr<SNDFILE>(file, sf_close);
  source.name = name;
  source.rate = info.samplerate;
  source.frames = info.frames;
  source.channels = info.channels;
  source.estimatedLength = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
  if (info.channels < 1) throw AudioError("audio file '" + name + "' has no channels");
  if (source.rate < kLowestRate || source.rate > kHighestRate) {
    throw AudioError("audio file '" + name + "' has a sample rate of " + std::to_string(source.rate) +
                     " Hz; " + std::to_string(kLowestRate) + " to " + std::to_string(kHighestRate) +
                     " Hz are supported");
  }
  if (source.frames <= 0) throw AudioError("audio file '" + name + "' holds no audio");
  // Ogg files that lost their last page report the largest count there is.
  if (source.frames > kMostFrames) {
    throw AudioError("audio file '" + name + "' is truncated or damaged: its length cannot be told");
  }
  if (DataChunkCutShort(file)) {
    throw AudioError("audio file '" + name + "' is truncated: it holds less audio than its header announces");
  }
  return source;
}

SoundSource OpenSoundFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    throw AudioError("cannot read audio file '" + path + "': is a folder");
  }
  if (!std::filesystem::exists(path, ec)) {
    throw AudioError("cannot read audio file '" + path + "': " + std::strerror(ENOENT));
  }
  if (std::filesystem::file_size(path, ec) == 0 && !ec)
    throw AudioError("audio file '" + path + "' is empty");
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  return AdoptSoundFile(file, info, path);
}

std::size_t ReadStereo(SoundSource& source, std::span<float> left, std::span<float> right) {
  const auto channels = std::size_t(source.channels);
  std::size_t done = 0;
  while (done < left.size() && source.position < source.frames) {
    const std::size_t want =
        std::min({kChunkFrames, left.size() - done, std::size_t(source.frames - source.position)});
    source.interleaved.resize(want * channels);
    const auto got =
        std::size_t(sf_readf_float(source.file.get(), source.interleaved.data(), sf_count_t(want)));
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
  if (sf_seek(source.file.get(), frame, SEEK_SET) == frame) {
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
