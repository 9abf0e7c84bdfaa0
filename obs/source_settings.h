// SPDX-License-Identifier: GPL-2.0-or-later
// obs: the Vortiga source's settings as OBS stores them (obs_data, kept in
// the scene collection), read into a plain record, with their defaults and
// the properties dialog that edits them.
//
//   audio_source  the name of the OBS source whose sound is drawn ("" none);
//                 kept by name, so it survives restarts and follows a rename
//   width/height  the frame's size, 2x2 up to 3840x2160; default the canvas's
//   background    "clear" | "fade" | "keep", as `vortiga render --background`
//   transparent   alpha from each pixel's brightest channel, so black shows
//                 what is under the source and dim trails let it through
//   offset_ms     the picture shows the sound OBS plays this much later
//                 (negative: earlier), for sound that reaches OBS out of step
//   module        the module file; default the one installed with the plug-in
#pragma once

#include <obs.h>

#include <cstdint>
#include <string>

#include "core/background.h"

namespace vortiga {

struct SourceSettings {
  std::string audioSource;
  std::int32_t width = 0, height = 0;
  Background background = kDefaultBackground;
  bool transparent = false;
  std::int64_t offsetMs = 0;
  std::string modulePath;
};

inline constexpr const char* kAudioSourceKey = "audio_source";

// Out-of-range sizes are brought into range, an unknown background is fade.
SourceSettings ReadSettings(obs_data_t* data);

// The defaults: the canvas's size, fade, the installed module.
void WriteDefaults(obs_data_t* data);

// The dialog: the audio sources OBS has now (and the chosen one, if gone, so
// it is not lost by opening the dialog), then the rest.
obs_properties_t* MakeProperties(const char* ownName, const char* chosenAudio);

}  // namespace vortiga
