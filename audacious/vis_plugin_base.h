// SPDX-License-Identifier: GPL-2.0-or-later
// audacious: what the visualization plug-in is whatever toolkit its widget
// uses (vis_plugin_qt.cpp, vis_plugin_gtk.cpp; Audacious lists the one of
// the interface it runs): switched on, it starts a session (vis_session.h),
// which switches on its sound tap; switched off, the session and the widget
// go, and the tap with them. Its preferences (View > Visualizations, or the
// plug-in's settings in Audacious's list) are those of vis_options.h; a
// change takes effect at once.
#pragma once

#include <libaudcore/plugin.h>

#include "audacious/vis_session.h"

namespace vortiga {

extern const PluginPreferences kVisPreferences;

// The session while the plug-in is on; null otherwise.
VisSession* ActiveSession();

class VortigaVisPlugin : public VisPlugin {
 public:
  constexpr explicit VortigaVisPlugin(PluginInfo about) : VisPlugin(about, 0) {}  // the tap feeds it

  bool init() override;
  void cleanup() override;
  void clear() override;

  // The widget shows the session's picture anew (a setting changed, a clear).
  virtual void Repaint() = 0;
  // The widget goes, if Audacious has not taken it already.
  virtual void DropWidget() = 0;
};

}  // namespace vortiga
