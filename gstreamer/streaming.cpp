// SPDX-License-Identifier: GPL-2.0-or-later
#include "gstreamer/streaming.h"

#include <gst/audio/audio.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <span>

#include "core/snapshot_maker.h"
#include "gstreamer/element_state.h"
#include "gstreamer/negotiation.h"

#define GST_CAT_DEFAULT vortiga_debug

namespace vortiga {
namespace {

// Whether frame n, shown from `pts` for `duration`, is already too late to
// show: the QoS events from downstream say when the next frame that can be
// shown in time is.
bool IsLate(GstVortiga* self, GstClockTime pts, GstClockTime duration) {
  ElementState& state = StateOf(self);
  if (state.segment.format != GST_FORMAT_TIME) return false;
  const GstClockTime runningTime = gst_segment_to_running_time(&state.segment, GST_FORMAT_TIME, pts);
  if (!GST_CLOCK_TIME_IS_VALID(runningTime)) return false;
  GST_OBJECT_LOCK(self);
  const GstClockTime earliest = state.earliestTime;
  const gdouble proportion = state.proportion;
  GST_OBJECT_UNLOCK(self);
  const GstClockTime qosTime = runningTime + duration;
  if (!GST_CLOCK_TIME_IS_VALID(earliest) || qosTime > earliest) return false;

  ++state.dropped;
  GstMessage* message =
      gst_message_new_qos(GST_OBJECT(self), FALSE, qosTime,
                          gst_segment_to_stream_time(&state.segment, GST_FORMAT_TIME, pts), pts, duration);
  gst_message_set_qos_values(message, GST_CLOCK_DIFF(qosTime, earliest), proportion, 1000000);
  gst_message_set_qos_stats(message, GST_FORMAT_BUFFERS, state.processed, state.dropped);
  gst_element_post_message(GST_ELEMENT(self), message);
  return true;
}

// Every frame whose samples are held, in order: drawn and pushed, or dropped
// when late. A dropped frame still fades the picture, so the trails of the
// frames after it are as long in time as ever.
GstFlowReturn DrawReadyFrames(GstVortiga* self) {
  ElementState& state = StateOf(self);
  while (state.stream && NextFrameReady(*state.stream)) {
    if (!state.pipeline || state.pool == nullptr) return GST_FLOW_NOT_NEGOTIATED;
    FrameStream& stream = *state.stream;
    FramePipeline& pipeline = *state.pipeline;
    const std::int64_t n = stream.next;
    const GstClockTime pts = FrameTime(n, stream.fps);
    const GstClockTime duration = FrameTime(n + 1, stream.fps) - pts;
    if (pts < state.shownEnd) {
      // The sound went back over frames already shown: they are not shown again.
      SkipNextFrame(stream);
      continue;
    }
    state.shownEnd = pts + duration;
    pipeline.background = CurrentBackground(self);
    if (IsLate(self, pts, duration)) {
      GST_DEBUG_OBJECT(self, "frame %" G_GINT64_FORMAT " is late: dropped", n);
      SkipNextFrame(stream);
      if (pipeline.background != Background::Clear) PrepareFrame(pipeline);
      continue;
    }
    HostSnapshot snapshot;
    MakeNextSnapshot(stream, snapshot);
    DrawNextFrame(pipeline, snapshot);
    ++state.processed;
    const GstFlowReturn pushed = PushPicture(self, n, pts, duration);
    if (pushed != GST_FLOW_OK) return pushed;
  }
  return GST_FLOW_OK;
}

// The sound so far ends here (at a jump, a new segment or EOS), with the
// frames the render would still draw of it over the silence after it; the
// next buffer starts the frames again where its timestamp says.
GstFlowReturn EndSound(GstVortiga* self) {
  ElementState& state = StateOf(self);
  state.restart = true;
  if (!state.stream) return GST_FLOW_OK;
  EndStream(*state.stream);
  return DrawReadyFrames(self);
}

// Samples at another rate are counted anew: the sound before them ends
// there, with its last frames, as at a jump.
void EndBeforeAnotherRate(GstVortiga* self, GstCaps* caps) {
  ElementState& state = StateOf(self);
  GstAudioInfo info;
  if (!state.stream || state.restart || !gst_audio_info_from_caps(&info, caps) ||
      GST_AUDIO_INFO_RATE(&info) == state.stream->rate) {
    return;
  }
  const GstFlowReturn drawn = EndSound(self);
  if (drawn != GST_FLOW_OK) GST_DEBUG_OBJECT(self, "last frames: %s", gst_flow_get_name(drawn));
}

void PushSamples(FrameStream& stream, const GstAudioInfo& info, const GstMapInfo& map) {
  const int channels = GST_AUDIO_INFO_CHANNELS(&info);
  if (GST_AUDIO_INFO_FORMAT(&info) == GST_AUDIO_FORMAT_F32) {
    PushInterleaved(stream, std::span(reinterpret_cast<const float*>(map.data), map.size / sizeof(float)),
                    channels);
  } else {
    PushInterleaved(
        stream, std::span(reinterpret_cast<const std::int16_t*>(map.data), map.size / sizeof(std::int16_t)),
        channels);
  }
}

GstFlowReturn TakeBuffer(GstVortiga* self, GstBuffer* buffer) {
  ElementState& state = StateOf(self);
  if (gst_pad_check_reconfigure(state.src) && !NegotiateVideo(self)) {
    gst_pad_mark_reconfigure(state.src);
    return GST_PAD_IS_FLUSHING(state.src) ? GST_FLOW_FLUSHING : GST_FLOW_NOT_NEGOTIATED;
  }
  if (!state.stream) return GST_FLOW_NOT_NEGOTIATED;
  FrameStream& stream = *state.stream;

  // The buffer's first sample, from its timestamp: sample k of a stream is
  // stamped k / rate seconds, rounded to a nanosecond, which rounds back to k.
  const GstClockTime pts = GST_BUFFER_PTS(buffer);
  const std::int64_t index =
      GST_CLOCK_TIME_IS_VALID(pts)
          ? std::int64_t(gst_util_uint64_scale_round(pts, guint64(stream.rate), GST_SECOND))
          : HeldEnd(stream);
  // A buffer marked DISCONT follows on only where the held samples end (to
  // the sample, for the rounding of its stamp); any other, within 40 ms.
  const bool marked = GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT);
  const bool breaks = marked ? std::llabs(index - HeldEnd(stream)) > 1 : BreaksOff(stream, index);
  if (!state.restart && breaks) {
    GST_DEBUG_OBJECT(self, "the audio jumps to sample %" G_GINT64_FORMAT, index);
    const GstFlowReturn drawn = EndSound(self);
    if (drawn != GST_FLOW_OK) return drawn;
  }
  if (state.restart) {
    RestartStream(stream, index);
    state.restart = false;
    state.discont = true;
  }

  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("cannot read an audio buffer"), (nullptr));
    return GST_FLOW_ERROR;
  }
  PushSamples(stream, state.audio, map);
  gst_buffer_unmap(buffer, &map);
  return DrawReadyFrames(self);
}

// No exception may cross into GStreamer's C: one that reaches here is an
// element error.
template <typename Call>
auto Guarded(GstVortiga* self, auto failed, Call call) -> decltype(call()) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    GST_ELEMENT_ERROR(self, RESOURCE, NO_SPACE_LEFT, ("not enough memory for the frames"), (nullptr));
  } catch (const std::exception& error) {
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("%s", error.what()), (nullptr));
  }
  return failed;
}

GstFlowReturn Chain(GstPad*, GstObject* parent, GstBuffer* buffer) {
  GstVortiga* self = GST_VORTIGA(parent);
  const GstFlowReturn result = Guarded(self, GST_FLOW_ERROR, [&] { return TakeBuffer(self, buffer); });
  gst_buffer_unref(buffer);
  return result;
}

gboolean SinkEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
  GstVortiga* self = GST_VORTIGA(parent);
  ElementState& state = StateOf(self);
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS: {
      GstCaps* caps = nullptr;
      gst_event_parse_caps(event, &caps);
      const bool set = Guarded(self, false, [&] {
        EndBeforeAnotherRate(self, caps);
        return SetAudioCaps(self, caps);
      });
      gst_event_unref(event);
      return set;
    }
    case GST_EVENT_SEGMENT: {
      // Frames are stamped in the audio's timeline, so they share its
      // segment. Another segment ends the sound of the one before, its last
      // frames stamped in the timeline they belong to; the new one may go
      // back in time.
      GstSegment segment;
      gst_event_copy_segment(event, &segment);
      if (!gst_segment_is_equal(&segment, &state.segment)) {
        if (!state.restart) {
          const GstFlowReturn drawn = Guarded(self, GST_FLOW_ERROR, [&] { return EndSound(self); });
          if (drawn != GST_FLOW_OK) GST_DEBUG_OBJECT(self, "last frames: %s", gst_flow_get_name(drawn));
        }
        state.shownEnd = 0;
      }
      state.segment = segment;
      return gst_pad_push_event(state.src, event);
    }
    case GST_EVENT_FLUSH_STOP:
      ForgetStream(self);
      return gst_pad_push_event(state.src, event);
    case GST_EVENT_EOS:
      // The frames the render would still draw, over the silence past the end.
      {
        const GstFlowReturn drawn = Guarded(self, GST_FLOW_ERROR, [&] { return EndSound(self); });
        if (drawn != GST_FLOW_OK) GST_DEBUG_OBJECT(self, "last frames: %s", gst_flow_get_name(drawn));
      }
      return gst_pad_push_event(state.src, event);
    default:
      return gst_pad_event_default(pad, parent, event);
  }
}

gboolean SourceEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
  GstVortiga* self = GST_VORTIGA(parent);
  ElementState& state = StateOf(self);
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_QOS: {
      gdouble proportion = 1.0;
      GstClockTimeDiff diff = 0;
      GstClockTime timestamp = 0;
      gst_event_parse_qos(event, nullptr, &proportion, &diff, &timestamp);
      GST_OBJECT_LOCK(self);
      const GstClockTime frame = state.frameDuration;
      state.proportion = proportion;
      // Late: the next frame worth drawing is about twice as late again.
      state.earliestTime = diff >= 0
                               ? timestamp + GstClockTime(MIN(2 * diff, GstClockTimeDiff(GST_SECOND))) + frame
                               : GstClockTime(GstClockTimeDiff(timestamp) + diff);
      GST_OBJECT_UNLOCK(self);
      return gst_pad_push_event(state.sink, event);
    }
    case GST_EVENT_RECONFIGURE:
      // The pad is marked for it; the next buffer negotiates again.
      gst_event_unref(event);
      return TRUE;
    default:
      return gst_pad_event_default(pad, parent, event);
  }
}

gboolean SourceQuery(GstPad* pad, GstObject* parent, GstQuery* query) {
  GstVortiga* self = GST_VORTIGA(parent);
  if (GST_QUERY_TYPE(query) != GST_QUERY_LATENCY) return gst_pad_query_default(pad, parent, query);
  const gint rate = GST_AUDIO_INFO_RATE(&StateOf(self).audio);
  if (rate <= 0 || !gst_pad_peer_query(StateOf(self).sink, query)) return FALSE;
  gboolean live = FALSE;
  GstClockTime min = 0, max = 0;
  gst_query_parse_latency(query, &live, &min, &max);
  // A frame is drawn once the samples up to its look-ahead have come.
  const GstClockTime ours = gst_util_uint64_scale_int(guint64(LookAheadSamples(rate)), GST_SECOND, rate);
  gst_query_set_latency(query, live, min + ours, GST_CLOCK_TIME_IS_VALID(max) ? max + ours : max);
  return TRUE;
}

}  // namespace

void ConnectPads(GstVortiga* self) {
  ElementState& state = StateOf(self);
  gst_pad_set_chain_function(state.sink, GST_DEBUG_FUNCPTR(Chain));
  gst_pad_set_event_function(state.sink, GST_DEBUG_FUNCPTR(SinkEvent));
  gst_pad_set_event_function(state.src, GST_DEBUG_FUNCPTR(SourceEvent));
  gst_pad_set_query_function(state.src, GST_DEBUG_FUNCPTR(SourceQuery));
}

void ForgetStream(GstVortiga* self) {
  ElementState& state = StateOf(self);
  GST_OBJECT_LOCK(self);
  state.proportion = 1.0;
  state.earliestTime = GST_CLOCK_TIME_NONE;
  GST_OBJECT_UNLOCK(self);
  gst_segment_init(&state.segment, GST_FORMAT_TIME);
  state.restart = true;
  state.discont = true;
  state.shownEnd = 0;
  if (state.pipeline) ResizeFrames(*state.pipeline, state.pipeline->size);
}

}  // namespace vortiga
