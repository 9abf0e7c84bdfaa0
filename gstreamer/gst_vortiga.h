// SPDX-License-Identifier: GPL-2.0-or-later
// gstreamer: the `vortiga` element, a plain GstElement of the class
// "Visualization" (so players list it and playbin takes it as its
// `vis-plugin`) that draws every frame with the module file, as the player
// would, through the core's frame pipeline (core/frame_pipeline.h), from
// the snapshots of its frame stream (core/frame_stream.h). Its frames are
// those of `vortiga render` on the same audio, byte for byte.
// gst_vortiga.cpp opens with its documentation and holds the type and its
// properties, negotiation.h its caps and allocation, streaming.h its
// streaming and events.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_VORTIGA (gst_vortiga_get_type())
G_DECLARE_FINAL_TYPE(GstVortiga, gst_vortiga, GST, VORTIGA, GstElement)

GST_ELEMENT_REGISTER_DECLARE(vortiga);

G_END_DECLS

namespace vortiga {

// The module file the element loads unless told otherwise: Vortiga.so beside
// the plug-in file, which the plug-in's loader names when it loads it.
void RememberPluginFile(const char* pluginFile);

}  // namespace vortiga
