// SPDX-License-Identifier: GPL-2.0-or-later
// kodi: Vortiga in Kodi's visualization menu, the add-on visualization.vortiga
// (Kodi 20, the xbmc.player.musicviz extension point). A thin shell: sound in
// through the one analysis core, pixels out through the frame pipeline,
// the module file drawing every frame.
//
// - Start: Kodi's audio engine opens its stream for visualizations (always
//   float, the channels and rate it names); sample indices count from 0 and
//   the stream starts from silence. The module loads on the first Start; a
//   module that does not load, or shaders that do not build, make Start
//   fail with one line in Kodi's log (and the dump), and Kodi shows nothing.
// - AudioData (Kodi's audio thread): the buffer's interleaved samples go to
//   the analysis core, and its arrival sets the clock (heard_clock.h).
// - Render (Kodi's render thread, once a displayed frame): the frame for the
//   sound heard now (its window ending there, heard_clock.h), when it
//   differs from the one shown; the background
//   step, the module's DrawFrame, the texture; then the texture on the
//   screen, its aspect kept (frame_quad.h).
// - Stop: the GL objects go; the module stays loaded until the add-on does.
//
// Settings (resources/settings.xml, changed while stopped or at the next Start):
//   background  clear | fade | keep (the render's default, kDefaultBackground: fade)
//   width, height  the frame's size; 0 follows the visualization's area
//                  (capped at 3840x2160, aspect kept)
//   module      the module file; empty: Vortiga.so beside the add-on's library
// The debug dump is frame_dump.h's.
#pragma once

#include <kodi/addon-instance/Visualization.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/frame_pipeline.h"
#include "core/frame_stream.h"
#include "host/platform/module_loader.h"
#include "kodi/frame_dump.h"
#include "kodi/frame_quad.h"
#include "kodi/heard_clock.h"

namespace vortiga {

// Frames go out at the display's rate, which the add-on is not told; the
// fade's factor takes the usual 60.
inline constexpr FrameRate kKodiFrameRate{60, 1};

class ATTR_DLL_LOCAL VortigaVisualization : public kodi::addon::CAddonBase,
                                            public kodi::addon::CInstanceVisualization {
 public:
  VortigaVisualization();
  ~VortigaVisualization() override;

  bool Start(int channels, int samplesPerSec, int bitsPerSample, const std::string& songName) override;
  void Stop() override;
  void AudioData(const float* audioData, size_t audioDataLength) override;
  bool IsDirty() override { return true; }
  void Render() override;
  int GetSyncDelay() override { return 0; }
  ADDON_STATUS SetSetting(const std::string& settingName, const kodi::addon::CSettingValue& settingValue) override;

 private:
  bool LoadModuleOnce();
  void Fail(const std::string& text);

  FrameDump dump_;
  std::optional<LoadedModule> module_;
  std::string modulePath_;
  FrameQuad quad_;
  bool started_ = false;

  // Shared with Kodi's audio thread.
  std::mutex lock_;
  int channels_ = 2;
  std::optional<FrameStream> stream_;
  HeardClock clock_;

  std::optional<FramePipeline> pipeline_;
  std::int64_t frames_ = 0, renders_ = 0;
  std::optional<std::int64_t> shownFirst_;
};

}  // namespace vortiga
