// SPDX-License-Identifier: GPL-2.0-or-later
// audacious: the visualization plug-in Audacious lists as "Vortiga" (file
// vortiga.so in its Visualization folder). Switched on, it starts a session
// (vis_session.h), which switches on its sound tap; Audacious's Qt interface
// then asks for its widget (vis_widget.h) and docks it. Switched off, the
// widget and the session go, and the tap is switched off with them.
//
// Its preferences (Audacious: Settings > Plugins > Visualization > Vortiga)
// are those of vis_options.h; a change takes effect at once.
#include <libaudcore/i18n.h>
#include <libaudcore/plugin.h>
#include <libaudcore/preferences.h>
#include <libaudcore/runtime.h>

#include <QPointer>

#include <exception>
#include <memory>

#include "audacious/vis_options.h"
#include "audacious/vis_session.h"
#include "audacious/vis_widget.h"

namespace vortiga {

std::unique_ptr<VisSession>& Session() {
  static std::unique_ptr<VisSession> session;
  return session;
}

QPointer<VisWidget>& Widget() {
  static QPointer<VisWidget> widget;
  return widget;
}

void SettingsChanged() {
  if (Session()) Session()->Configure();
  if (Widget()) Widget()->update();
}

const ComboItem kBackgroundItems[] = {
    ComboItem(N_("Clear each frame"), "clear"),
    ComboItem(N_("Fade (short trails)"), "fade"),
    ComboItem(N_("Keep (frames pile up)"), "keep"),
};

const PreferencesWidget kWidgets[] = {
    WidgetCombo(N_("Background between frames:"), WidgetString(kVisSection, "background", SettingsChanged),
                {{kBackgroundItems}, nullptr}),
    WidgetEntry(N_("Picture size (WIDTHxHEIGHT):"), WidgetString(kVisSection, "size", SettingsChanged)),
    WidgetFileEntry(N_("Module file (empty: the one installed with the plug-in):"),
                    WidgetString(kVisSection, "module", SettingsChanged), {FileSelectMode::File}),
};

const PluginPreferences kPreferences = {{kWidgets}, nullptr, nullptr, nullptr};

const char* const kDefaults[] = {"background", BackgroundName(kDefaultBackground).data(), "size", kDefaultVisSize, "module", "", nullptr};

// Not in an unnamed namespace: the one object Audacious looks up must keep
// external linkage.
class VisPluginQt final : public VisPlugin {
 public:
  static constexpr PluginInfo info = {
      N_("Vortiga"), PACKAGE,
      N_("Vortiga draws the music with its module file, frame for frame the picture `vortiga render` makes "
         "of the sound you hear."),
      &kPreferences, PluginQtOnly};

  // The tap hands it the sound; the visualizer's own 512-sample callbacks are not asked for.
  constexpr VisPluginQt() : VisPlugin(info, 0) {}

  bool init() override {
    aud_config_set_defaults(kVisSection, kDefaults);
    try {
      Session() = std::make_unique<VisSession>();
    } catch (const std::exception& e) {
      AUDERR("Vortiga: %s\n", e.what());
      return false;
    }
    return true;
  }

  void cleanup() override {
    delete Widget().data();
    Session().reset();
  }

  void* get_qt_widget() override {
    if (!Session()) return nullptr;
    if (!Widget()) Widget() = new VisWidget(*Session());
    return Widget().data();
  }

  void clear() override {
    if (Session()) Session()->Clear();
    if (Widget()) Widget()->update();
  }
};

}  // namespace vortiga

// The one symbol Audacious looks up in the file.
[[gnu::visibility("default")]] vortiga::VisPluginQt aud_plugin_instance;
