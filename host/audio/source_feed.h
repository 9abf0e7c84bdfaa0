// SPDX-License-Identifier: GPL-2.0-or-later
// host/audio: a decoded sound file as the core's sound feed reads it
// (core/sound_feed.h), for every host that plays or renders a file: the
// render's snapshots and the live player alike start and read a file here.
#pragma once

#include <cstdint>

#include "core/frame_stream.h"
#include "core/sound_feed.h"
#include "host/audio/sound_source.h"

namespace vortiga {

// A feed that reads `source`, which must outlive it. Reading throws
// AudioError when the file turns out damaged.
SoundFeed FeedOf(SoundSource& source);

// Moves `source` forward to where a stream whose first frame shows sample
// `first` starts reading (core's FeedStart), and starts `stream` there.
void StartStreamAt(SoundSource& source, FrameStream& stream, std::int64_t first);

}  // namespace vortiga
