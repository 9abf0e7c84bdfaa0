// SPDX-License-Identifier: GPL-2.0-or-later
// gstreamer: what the `vortiga` element holds beside its GObject, shared by
// the three files that make it up: the type and its properties
// (gst_vortiga.cpp), caps and allocation (negotiation.h), streaming and
// events (streaming.h).
//
// The settings and the QoS figures are read and written under the object
// lock; the rest belongs to the streaming thread, and to the state changes,
// which stop it before they touch it.
#pragma once

#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/background.h"
#include "core/frame_pipeline.h"
#include "core/frame_stream.h"
#include "gstreamer/gst_vortiga.h"
#include "host/platform/module_loader.h"

G_GNUC_INTERNAL GST_DEBUG_CATEGORY_EXTERN(vortiga_debug);

namespace vortiga {

struct ElementState {
  // Settings, under the object lock.
  std::string modulePath;
  bool moduleInUse = false;  // loaded from modulePath, which stays as it is until unloaded
  Background background = kDefaultBackground;
  // QoS, under the object lock: written by the events from downstream.
  gdouble proportion = 1.0;
  GstClockTime earliestTime = GST_CLOCK_TIME_NONE;
  GstClockTime frameDuration = 0;  // of the negotiated frame rate, for the QoS events

  GstPad* sink = nullptr;
  GstPad* src = nullptr;
  GstAudioInfo audio{};  // the negotiated caps of either side
  GstVideoInfo video{};
  std::optional<LoadedModule> module;
  std::optional<FrameStream> stream;
  std::optional<FramePipeline> pipeline;
  GstBufferPool* pool = nullptr;
  GstSegment segment{};
  bool restart = true;  // the next buffer starts the stream again where its timestamp says
  bool discont = true;  // and the next frame pushed follows no frame before it
  // The end of the last frame pushed or dropped in this segment: no frame
  // starting before it is shown, so the timestamps never go back.
  GstClockTime shownEnd = 0;
  guint64 processed = 0, dropped = 0;
};

}  // namespace vortiga

struct _GstVortiga {
  GstElement parent;
  vortiga::ElementState* state;
};

namespace vortiga {

inline ElementState& StateOf(GstVortiga* self) { return *self->state; }

// The background setting, which may change while the element draws.
inline Background CurrentBackground(GstVortiga* self) {
  GST_OBJECT_LOCK(self);
  const Background background = StateOf(self).background;
  GST_OBJECT_UNLOCK(self);
  return background;
}

}  // namespace vortiga
