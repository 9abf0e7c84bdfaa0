/*
 * Turns an open libsndfile handle into a checked SoundSource and reads it forward as two channels
 * of floats. Opening by path ends in the same adoption step, which takes ownership and rejects
 * unusable headers. Reading and skipping share source.position, which has to match the decoder's
 * own place in the file, so nothing else should read or seek the handle. Failures are thrown as
 * AudioError with the source's name.
 */
#include "audio/sound_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "audio/audio_error.h"

namespace {

// The rate error in AdoptSoundFile() spells out both limits as text, so a change here needs one
// there.
constexpr std::int64_t kLowestRate = 1000;
constexpr std::int64_t kHighestRate = 768000;
// Far beyond any real recording (about 70 years at 768 kHz), and small
// enough that frame arithmetic in 64 bits never overflows.
constexpr std::int64_t kMostFrames = std::int64_t{1} << 50;
// Bounds the scratch buffer: source.interleaved is resized to at most 4096 frames times the
// channel count, however much is asked for.
constexpr std::size_t kChunkFrames = 4096;

std::string Seconds(std::int64_t frames, std::int64_t rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", double(frames) / double(rate));
  return text;
}

}  // namespace

SoundSource AdoptSoundFile(SNDFILE* file, const SF_INFO& info, const std::string& name) {
  if (file == nullptr) {
    throw AudioError("cannot read audio file '" + name + "': " + sf_strerror(nullptr));
  }
  SoundSource source;
  // Ownership is taken before the checks, so each throw below also closes the file.
  source.file = std::shared_ptr<SNDFILE>(file, sf_close);
  source.name = name;
  source.rate = info.samplerate;
  source.frames = info.frames;
  source.channels = info.channels;
  if (info.channels < 1) throw AudioError("audio file '" + name + "' has no channels");
  if (source.rate < kLowestRate || source.rate > kHighestRate) {
    throw AudioError("audio file '" + name + "' has a sample rate of " + std::to_string(source.rate) +
                     " Hz; 1000 to 768000 Hz are supported");
  }
  if (source.frames <= 0) throw AudioError("audio file '" + name + "' holds no audio");
  if (source.frames > kMostFrames) {
    throw AudioError("audio file '" + name + "' announces an impossible length of " +
                     std::to_string(source.frames) + " frames");
  }
  return source;
}

SoundSource OpenSoundFile(const std::string& path) {
  std::error_code ec;
  // Folders and missing paths are caught before sf_open() to give a plain reason. The error_code
  // overloads keep the filesystem library from throwing its own exception type.
  if (std::filesystem::is_directory(path, ec)) {
    throw AudioError("cannot read audio file '" + path + "': is a folder");
  }
  if (!std::filesystem::exists(path, ec)) {
    throw AudioError("cannot read audio file '" + path + "': " + std::strerror(ENOENT));
  }
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  return AdoptSoundFile(file, info, path);
}

// Returns fewer frames than left holds only at the announced end, and 0 once there. right must be
// at least as long as left. A request for 10000 frames is decoded as 4096, 4096 and 1808.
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
      // Mono goes to both sides; channels after the second are ignored.
      right[done + i] = source.interleaved[i * channels + (channels > 1 ? 1 : 0)];
    }
    done += got;
    source.position += std::int64_t(got);
    // A short read just goes round again; only an empty one before the announced end is an error.
    // Frames already copied in this call are then not reported, as the throw replaces the count.
    if (got == 0) {
      throw AudioError("audio file '" + source.name + "' is truncated or damaged: decoding stops at " +
                       Seconds(source.position, source.rate) + " of the " +
                       Seconds(source.frames, source.rate) + " it announces");
    }
  }
  return done;
}

// Moves forward only: an earlier frame leaves the position alone, and one past the end is cut to
// the end.
void SkipTo(SoundSource& source, std::int64_t frame) {
  frame = std::min(frame, source.frames);
  if (frame <= source.position) return;
  if (sf_seek(source.file.get(), frame, SEEK_SET) == frame) {
    source.position = frame;
    return;
  }
  // When the seek does not land on the frame, the gap is decoded and thrown away. ReadStereo()
  // advances the position, and throws on a damaged file, so the loop cannot spin without progress.
  std::vector<float> left(kChunkFrames), right(kChunkFrames);
  while (source.position < frame) {
    const auto step = std::size_t(std::min<std::int64_t>(frame - source.position, kChunkFrames));
    ReadStereo(source, std::span(left).first(step), std::span(right).first(step));
  }
}
