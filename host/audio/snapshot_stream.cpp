#include "host/audio/snapshot_stream.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/frame_clock.h"
#include "host/audio/audio_error.h"

namespace vortiga {

namespace {

constexpr std::size_t kChunkFrames = 4096;

}  // namespace

SnapshotStream MakeSnapshotStream(SoundSource source, FrameRate fps, std::int64_t firstSample) {
  SnapshotStream stream{std::move(source), fps, firstSample, {}, {}, {}};
  stream.maker = MakeSnapshotMaker(stream.source.rate);
  // The first frame's window reaches back before --start: that is sound of the file, not silence.
  const std::int64_t from = std::max<std::int64_t>(0, firstSample - HistorySamples(stream.source.rate));
  SkipTo(stream.source, from);
  RestartAt(stream.maker, stream.source.position);
  stream.left.resize(kChunkFrames);
  stream.right.resize(kChunkFrames);
  return stream;
}

void BuildSnapshot(SnapshotStream& stream, std::int64_t n, HostSnapshot& out) {
  const std::int64_t rate = stream.source.rate;
  const std::int64_t first = stream.firstSample + FrameFirstSample(n, rate, stream.fps);
  while (!CanMake(stream.maker, first)) {
    const std::size_t got = ReadStereo(stream.source, stream.left, stream.right);
    PushPlanar(stream.maker, std::span(stream.left).first(got), std::span(stream.right).first(got));
    if (got < stream.left.size()) EndOfSound(stream.maker);
  }
  if (!MakeSnapshot(stream.maker, first, SnapshotTimeMs(first, rate), out)) {
    throw std::logic_error("render frames were asked for out of order");
  }
}

}  // namespace vortiga
