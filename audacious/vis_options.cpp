// SPDX-License-Identifier: GPL-2.0-or-later
#include "audacious/vis_options.h"

#include "core/frame_limits.h"

namespace vortiga {

// Turns the setting texts into values, each falling back on its own; a module path that is given
// is taken as it stands.
VisOptions ReadVisOptions(std::string_view module, std::string_view background, std::string_view size,
                          std::string_view pluginFolder) {
  VisOptions options;
  options.module =
      module.empty() ? std::string(pluginFolder) + "/Visualization/vortiga/Vortiga.so" : std::string(module);
  options.background = ParseBackground(background).value_or(kDefaultBackground);
  // value_or evaluates its argument on every call, so kDefaultVisSize itself must parse.
  options.size = ParseSize(size, kVisSmallestSize).value_or(*ParseSize(kDefaultVisSize, kVisSmallestSize));
  return options;
}

}  // namespace vortiga
