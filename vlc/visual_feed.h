// SPDX-License-Identifier: GPL-2.0-or-later
// vlc: the VLC visualization `vortiga`, frame for frame what `vortiga render`
// draws. This header is its contract; plugin.cpp is the VLC side (the module
// descriptor, its options, the audio filter callbacks and the pictures), this
// file's VisualFeed the portable part, plain C++ over the analysis core and
// the frame pipeline, tested without VLC.
//
// What it does. VLC hands a visualization every audio block it plays, before
// the block reaches the audio output: interleaved float or 16-bit samples at
// the input's own rate (1000 to 768000 Hz: the core's rates), any number of
// channels, each block stamped with the date it will be heard (VLC's clock,
// microseconds). The filter passes every block on untouched and draws into
// the pictures of a video output it opens: RV32 (0x00RRGGBB words, the
// frame pipeline's own), progressive, at --effect-width x --effect-height
// (640x480 unless asked), --vortiga-fps frames a second (30 unless asked).
//
// Which frame a picture shows. Samples are counted from the first one the
// filter is handed, index 0, and on across blocks: the stream VLC plays from
// the start of a file is the file's own samples, sample 0 on. Frame n of a
// run shows the snapshot whose waveform starts at sample n x rate / fps, the
// same snapshot `vortiga render` makes for its frame n, so with the same
// size, rate and background the pictures are the render's frames byte for
// byte. Each picture is dated when VLC plays that first sample: the date of
// the block that holds it, plus its place in the block. A frame needs the
// sound up to LookAheadSamples past its first (24 ms at 48 kHz), so it is
// drawn once the block after that has arrived, well before its date: VLC
// hands blocks over about two seconds before they are heard.
//
// Breaks. A pause shifts the dates of the blocks after it, not the samples:
// the count goes on and the dates follow the new stamps. A seek (VLC flushes
// the filter) starts a new run: the next block is sample 0 of run r + 1,
// the samples before it silence, the picture black again; the frames whose
// analysis window reaches back before the seek point (the first
// HistorySamples(rate), 19 ms at 48 kHz) see that silence, and from the first
// whose window lies past it on, they are the render's frames for the samples
// after the seek point. At the end of the sound (VLC drains the filter) the
// frames whose first sample lies inside it are still drawn, over silence, as
// the render draws them. A picture whose date has passed before it could be
// drawn is let go of; no other frame is ever skipped.
//
// Without a module (the file does not load) every picture is black.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "core/frame_pipeline.h"
#include "core/frame_stream.h"

namespace vortiga {

// The date a sample is heard: block `pts` holds sample `index` first.
struct BlockStamp {
  std::int64_t index = 0;
  std::int64_t pts = 0;  // microseconds of VLC's clock
};

struct VisualFeed {
  FrameStream stream;   // frames by index from the run's sample 0
  std::int64_t run = 0;  // the runs begun by a seek
  std::deque<BlockStamp> stamps;
  FramePipeline pipeline;  // without a drawFrame, black pictures
  std::int64_t late = 0;  // pictures let go of because their date had passed
};

// What one drawn frame is: the run, the frame's number in it, its first
// sample and the date its picture shows it.
struct FramePlace {
  std::int64_t run = 0, frame = 0, first = 0, date = 0;
};

// Throws std::invalid_argument for a rate outside kLowestRate ... kHighestRate
// and std::bad_alloc when the picture cannot be held. A null drawFrame makes
// black pictures.
VisualFeed MakeVisualFeed(std::int64_t rate, FrameRate fps, FrameSize size, DrawFrameRoutine drawFrame,
                          Background background);

// A block of interleaved frames of `channels` channels (one feeds both sides,
// more give their first two), heard from `pts` on; pts <= 0 (none) follows
// the block before.
void FeedBlock(VisualFeed& feed, std::span<const float> samples, int channels, std::int64_t pts);
void FeedBlock(VisualFeed& feed, std::span<const std::int16_t> samples, int channels, std::int64_t pts);

// The date sample `index` of the run is heard, from the stamps held; 0 before any.
std::int64_t DateOf(const VisualFeed& feed, std::int64_t index);

// Draws the next frame when its samples are held and its date is not before
// `now` (the frames already late are let go of, counted in `late`), into
// feed.pipeline's pixels, and says where it belongs; nothing when no frame is
// ready.
std::optional<FramePlace> DrawReadyFrame(VisualFeed& feed, std::int64_t now);

// A seek: the next block starts run + 1 at its sample 0, from black.
void RestartRun(VisualFeed& feed);

// The end of the sound: the frames still owed become ready, over silence.
void EndOfRun(VisualFeed& feed);

}  // namespace vortiga
