// SPDX-License-Identifier: GPL-2.0-or-later
// audacious: the visualization's settings, as Audacious keeps them in its
// configuration (section "vortiga") and its preferences window shows them.
//
//   module      the module file; empty: Vortiga.so in the "vortiga" folder
//               beside the plug-in (Visualization/vortiga/Vortiga.so under
//               Audacious's plug-in folder), where the install puts it
//   background  clear | fade | keep, between frames; fade by default, as the render
//   size        WIDTHxHEIGHT of the picture the module draws, 640x480 by
//               default as the render, 2x2 to 3840x2160; it is scaled into
//               the widget with its aspect ratio kept, the rest black
//
// Portable: the text of each setting in, the value out.
#pragma once

#include <string>
#include <string_view>

#include "core/background.h"
#include "core/frame_pipeline.h"

namespace vortiga {

inline constexpr const char* kVisSection = "vortiga";
inline constexpr const char* kDefaultVisSize = "640x480";
inline constexpr FrameSize kVisSmallestSize{2, 2};

struct VisOptions {
  std::string module;  // the file to load
  Background background = kDefaultBackground;
  FrameSize size{640, 480};
};

// The settings as read, each one that does not parse taking its default;
// `pluginFolder` is Audacious's plug-in folder, for the default module.
VisOptions ReadVisOptions(std::string_view module, std::string_view background, std::string_view size,
                          std::string_view pluginFolder);

}  // namespace vortiga
