// SPDX-License-Identifier: GPL-2.0-or-later
// audacious: the visualization as Audacious's Qt interface lists it,
// "Vortiga" (file vortiga.so in its Visualization folder); the interface
// asks for its widget (vis_widget.h) and docks it.
#include <libaudcore/i18n.h>

#include <QPointer>

#include "audacious/vis_plugin_base.h"
#include "audacious/vis_widget.h"

namespace vortiga {

QPointer<VisWidget>& QtWidget() {
  static QPointer<VisWidget> widget;
  return widget;
}

// Not in an unnamed namespace: the one object Audacious looks up must keep
// external linkage.
class VisPluginQt final : public VortigaVisPlugin {
 public:
  static constexpr PluginInfo info = {
      N_("Vortiga"), PACKAGE,
      N_("Vortiga draws the music with its module file, frame for frame the picture `vortiga render` makes "
         "of the sound you hear."),
      &kVisPreferences, PluginQtOnly};

  constexpr VisPluginQt() : VortigaVisPlugin(info) {}

  void* get_qt_widget() override {
    if (ActiveSession() == nullptr) return nullptr;
    if (!QtWidget()) QtWidget() = new VisWidget(*ActiveSession());
    return QtWidget().data();
  }

  void Repaint() override {
    if (QtWidget()) QtWidget()->update();
  }

  void DropWidget() override { delete QtWidget().data(); }
};

}  // namespace vortiga

// The one symbol Audacious looks up in the file.
[[gnu::visibility("default")]] vortiga::VisPluginQt aud_plugin_instance;
