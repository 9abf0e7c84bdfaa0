// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: watching Vortiga live. `vortiga play` plays sound files through
// the machine's sound server and `vortiga listen` shows what a capture source
// hears (by default the monitor of the default output: what the user hears),
// each in a window drawn by the module file loaded through QueryModule.
//
// The same frames as the offline render. A frame is made by the one frame
// pipeline (core/frame_pipeline.h) from a snapshot of the analysis core
// (analysis/snapshot_maker.h) fed the very samples being heard, so a frame
// drawn for sample position p from buffer B is byte for byte the frame
// `vortiga render` draws for p from B. Only the clock that picks p differs.
//
// The clock (live_clock.h). Each frame shows the sample the listener hears at
// the moment the frame reaches the screen:
//   play:   p = written - latency + lead - offset
//   listen: p = min(taken + latency + lead - offset, held - look-ahead)
// where `written`/`taken` are the samples handed to or from the sound server,
// `latency` is what the server reports for the stream when asked
// (pa_stream_get_latency: its buffer, the device's latency and the transport;
// for a monitor, negative when we hold sound not yet played), `lead` is the
// time until the frame is on the screen (the next slot of the frame pacer:
// the display's refresh under vertical sync, or --fps), `offset` is --offset
// MS, which holds the picture back for outputs that play later than they
// report (Bluetooth), and `look-ahead` is
// what the analysis needs past a frame's first sample (LookAheadSamples, 24 ms
// at 48 kHz): a capture can show no sound newer than that. Frames never go
// back in time, and a frame is only made when p moved on (pause freezes it).
//
// The window (window/live_window.h): SDL2, resizable; the frame follows the window's
// size in real pixels (HiDPI), or --size WxH, scaled to fit with its aspect
// kept; --fullscreen, --display N; vertical sync unless --fps N. The overlay
// (window/overlay.h, SDL2_ttf) is drawn on the screen after the frame, never into the
// frame's buffer. The sound (pulse/): libpulse on its own thread; one playback
// stream for the whole play list (a seek writes over it), capture from any source.
//
// Failures: RunError (exit 1) for no display, no sound server, a source that
// is not there, the server or the source going away mid-play (seen within a
// frame); a file's own error as `render` gives it (exit 2), skipped with a
// line within a play list. Closing the window, q and Ctrl-C (SIGINT) end with
// 0 and no message; the other ending signals as everywhere in the tool.
//
// Remembered between runs (live_settings.h): the volume, the background, the
// window's size, the source and the offset, each unless given on the command
// line; saved when the window ends as it should (closed, q, Ctrl-C, the list over).
//
// SDL and libpulse stay inside this folder; everything that makes a frame is
// the portable code every host shares.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/background.h"
#include "core/frame_pipeline.h"

namespace vortiga {

struct LiveOptions {
  std::string module;
  std::optional<FrameSize> size;  // fixed frame size; else the window's
  bool fullscreen = false;
  std::optional<int> display;
  std::optional<int> fps;  // fixed; else the display's refresh under vertical sync
  Background background = Background::Fade;
  bool backgroundGiven = false;  // on the command line: it wins over the remembered one
  double offsetMs = 0;
  bool offsetGiven = false;
  std::optional<std::string> frameLog;
  bool quiet = false;  // no status line
  bool stats = false;  // frames and CPU time on stdout at the end
  bool loop = false;     // play: the list again once it is over
  bool shuffle = false;  // play: the files in a random order
};

// `vortiga play FILE... | FOLDER`; returns the exit status.
int PlayFiles(const std::vector<std::string>& arguments, const LiveOptions& options);

// `vortiga listen [--source NAME]`; returns the exit status.
int ListenTo(const std::optional<std::string>& source, const LiveOptions& options);

// `vortiga sources`: one line per capture source, the default marked `*`.
int PrintSources(std::FILE* out);

}  // namespace vortiga
