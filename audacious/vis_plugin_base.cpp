// SPDX-License-Identifier: GPL-2.0-or-later
#include "audacious/vis_plugin_base.h"

#include <libaudcore/i18n.h>
#include <libaudcore/preferences.h>
#include <libaudcore/runtime.h>

#include <exception>
#include <memory>

#include "audacious/vis_options.h"

namespace vortiga {

namespace {

// Holds the plug-in's session and the object that owns its widget for both toolkits. They are
// file-wide because the settings callback is a plain function that receives no object. A changed
// setting reconfigures the session first and then repaints, so the widget draws with the new
// settings.
std::unique_ptr<VisSession> session;
VortigaVisPlugin* active = nullptr;

void SettingsChanged() {
  if (session) session->Configure();
  if (active) active->Repaint();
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

// Names and values in turn, ended by a null.
const char* const kDefaults[] = {"background", BackgroundName(kDefaultBackground).data(), "size", kDefaultVisSize,
                                 "module", "", nullptr};

}  // namespace

// The header's extern declaration gives this const external linkage, so the toolkit plug-ins can
// point to it.
const PluginPreferences kVisPreferences = {{kWidgets}, nullptr, nullptr, nullptr};

VisSession* ActiveSession() { return session.get(); }

bool VortigaVisPlugin::init() {
  aud_config_set_defaults(kVisSection, kDefaults);
  try {
    session = std::make_unique<VisSession>();
  } catch (const std::exception& e) {
    AUDERR("Vortiga: %s\n", e.what());
    return false;
  }
  // Set only once the session exists; when creating it throws, active stays null and the plug-in
  // reports failure.
  active = this;
  return true;
}

// The widget goes first, since the Qt one is built on a reference to the session and must not
// outlive it.
void VortigaVisPlugin::cleanup() {
  DropWidget();
  active = nullptr;
  session.reset();
}

void VortigaVisPlugin::clear() {
  if (session) session->Clear();
  Repaint();
}

}  // namespace vortiga
