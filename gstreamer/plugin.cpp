// SPDX-License-Identifier: GPL-2.0-or-later
// gstreamer: the plug-in file libgstvortiga.so and its one element.
#include "gstreamer/gst_vortiga.h"

#if !defined(VORTIGA_VERSION) || !defined(PACKAGE) || !defined(VORTIGA_ORIGIN)
#error "the build names the version, the package and where its source comes from"
#endif

namespace {

// The file name is stored before the element is registered, so it is known by the time an element
// can be made. A FALSE from here makes the plug-in fail to load.
gboolean InitPlugin(GstPlugin* plugin) {
  vortiga::RememberPluginFile(gst_plugin_get_filename(plugin));
  return GST_ELEMENT_REGISTER(vortiga, plugin);
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, vortiga,
                  "Vortiga's traces and rings drawn over the sound, frame for frame as the offline render",
                  InitPlugin, VORTIGA_VERSION, "GPL", "Vortiga", VORTIGA_ORIGIN)
