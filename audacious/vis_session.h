// SPDX-License-Identifier: GPL-2.0-or-later
// audacious: one run of the visualization, from the plug-in being switched
// on to its being switched off: the settings, the module loaded from its
// file, the sound tap switched on and listened to, and the frames drawn.
//
// Each tick (the widget's timer, on Audacious's main thread) asks Audacious
// the time heard, which makes Audacious ask the tap the output's delay; the
// feed (tap_feed.h) turns the two into the first sample of the frame heard
// now, and the frame is drawn if it is new: the background step, then the
// module over it, at the picture size of the settings. Nothing happens while
// paused or stopped; a new song, a seek or a stop starts the picture from
// black.
//
// A module that does not load leaves the session without a picture and with
// a one-line problem that the widget shows and Audacious's log records.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "audacious/frame_dump.h"
#include "audacious/tap_feed.h"
#include "audacious/tap_link.h"
#include "audacious/vis_options.h"
#include "host/platform/module_loader.h"
#include "core/frame_pipeline.h"

namespace vortiga {

inline constexpr FrameRate kTickRate{60, 1};  // the widget's ticks, and the fade's frame rate

class VisSession final : public TapListener {
 public:
  VisSession();
  ~VisSession();
  VisSession(const VisSession&) = delete;
  VisSession& operator=(const VisSession&) = delete;

  // Reads the settings again and loads the module they name.
  void Configure();

  // Whether a new frame was drawn.
  bool Tick();

  // Playback stopped or jumped: black until the next frame.
  void Clear();

  // Where the widget lies on the screen, for the frame log.
  void Placed(int x, int y, int width, int height);

  // The picture, or null without a module.
  const FramePipeline* Picture() const { return pipeline_ ? &*pipeline_ : nullptr; }
  const std::string& Problem() const { return problem_; }

  void Started(int channels, int rate) override;
  void Flushed() override;
  void Samples(const float* samples, int count) override;
  void Finished() override;
  void Delay(int delayMs) override;

 private:
  void Fail(const std::string& problem);

  std::mutex mutex_;  // the feed, shared with the tap's calls
  TapFeed feed_;
  const char* restarted_ = nullptr;  // what restarted the feed since the last tick: song, seek, join
  bool joining_ = false;             // the tap's first start is the song already playing

  TapPlugin* tap_ = nullptr;
  LoadedModule module_{nullptr, nullptr, nullptr};
  std::optional<FramePipeline> pipeline_;
  FrameDump dump_;
  std::int64_t frames_ = 0;
  std::string placed_;
  std::string problem_;
};

}  // namespace vortiga
