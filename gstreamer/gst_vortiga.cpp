// SPDX-License-Identifier: GPL-2.0-or-later
/**
 * SECTION:element-vortiga
 * @title: vortiga
 * @short_description: Vortiga's traces and rings over the sound, as the offline render draws them
 *
 * vortiga draws each video frame with the Vortiga module file, loaded the
 * way the player loads it (the library, then `QueryModule`), over the picture
 * of the frame before it: cleared, faded or kept, as the `background`
 * property says. It is a visualization like the others of its class, so
 * players that offer visualizations list it, and playbin takes it as its
 * `vis-plugin`.
 *
 * Frame n shows the time n / framerate. It is drawn from the snapshot whose
 * waveform starts at sample n x rate / framerate of the stream (rounded
 * down, counted from the stream's time 0), whatever the sizes of the audio
 * buffers, so the frames are those of `vortiga render` on the same audio at
 * the same size, frame rate and background, byte for byte. A frame needs
 * the sound up to 1152 samples past its first (at 44.1 and 48 kHz; 24 ms at
 * 48 kHz): that is the element's latency. At the end of the sound the frames
 * still owed are drawn over silence, as the render draws them; late frames
 * are dropped under QoS, and a jump in the audio's timestamps restarts the
 * frames there.
 *
 * A flushing seek starts again from black at the new position. Upstream
 * sends nothing from before the seek point, so the frames whose analysis
 * window reaches back before it (those within 896 samples of it at 44.1 and
 * 48 kHz, about 19 ms) take the sound there as silence and may differ from
 * the render's frames at that position; from the first frame whose window
 * lies wholly after the seek point on, the frames are the render's again
 * (with the `clear` background; `fade` and `keep` lack the trails of the
 * frames before the seek).
 *
 * The audio is interleaved 16-bit or float at 1 to 768 kHz, with any number
 * of channels: of more than two it takes the first two, as the render does,
 * and mono feeds both sides. The video is 32-bit RGB words, BGRx or xRGB, at
 * any size and frame rate downstream asks for, 640x480 at 60 frames a second
 * when it asks nothing. The base class's `shader` and `shade-amount` do
 * nothing here: the `background` property decides what becomes of the last
 * picture. The `module` property can change in the NULL and READY states;
 * the module loads as the element goes from READY to PAUSED, and a file that
 * is not a module fails that change with an element error naming it.
 *
 * ## Example pipelines
 *
 * A file to a window:
 * |[
 * gst-launch-1.0 filesrc location=song.flac ! decodebin ! tee name=t \
 *   t. ! queue ! audioconvert ! autoaudiosink \
 *   t. ! queue ! audioconvert ! vortiga ! videoconvert ! autovideosink
 * ]|
 * A file to an MP4 at 1280x720, 60 frames a second, with its sound:
 * |[
 * gst-launch-1.0 -e filesrc location=song.flac ! decodebin ! tee name=t \
 *   t. ! queue ! audioconvert ! vortiga ! video/x-raw,width=1280,height=720,framerate=60/1 \
 *      ! videoconvert ! video/x-raw,format=I420 ! x264enc ! queue ! mp4mux name=mux \
 *      ! filesink location=song.mp4 \
 *   t. ! queue ! audioconvert ! avenc_aac ! queue ! mux.
 * ]|
 * A player's visualization:
 * |[
 * gst-launch-1.0 playbin uri=file:///music/song.flac flags=audio+video+vis vis-plugin=vortiga
 * ]|
 */
#include "gstreamer/gst_vortiga.h"

#include <gst/audio/audio.h>
#include <gst/video/gstvideopool.h>
#include <gst/video/video.h>

#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "core/snapshot_maker.h"
#include "core/frame_stream.h"
#include "host/platform/module_loader.h"
#include "core/frame_pipeline.h"

GST_DEBUG_CATEGORY_STATIC(vortiga_debug);
#define GST_CAT_DEFAULT vortiga_debug

namespace vortiga {
namespace {

// The properties, in one place.
enum Property : guint { kPropertyModule = 1, kPropertyBackground };

// FrameFirstSample keeps its products inside 64 bits for these.
constexpr gint kMostRateTerm = 1 << 20;

std::string& PluginFile() {
  static std::string file;
  return file;
}

std::string DefaultModule() {
  const std::string& plugin = PluginFile();
  const auto slash = plugin.find_last_of('/');
  return (slash == std::string::npos ? std::string("./") : plugin.substr(0, slash + 1)) + "Vortiga.so";
}

// Everything the element holds beside the GObject. The settings and the QoS
// figures are read and written under the object lock; the rest belongs to
// the streaming thread (and to state changes, which stop it first).
struct ElementState {
  std::string modulePath = DefaultModule();
  bool moduleInUse = false;  // loaded from modulePath, which stays as it is until unloaded
  Background background = kDefaultBackground;
  gdouble proportion = 1.0;
  GstClockTime earliestTime = GST_CLOCK_TIME_NONE;
  GstClockTime frameDuration = 0;  // of the negotiated frame rate, for the QoS events

  GstPad* sink = nullptr;
  GstPad* src = nullptr;
  std::optional<LoadedModule> module;
  std::optional<FrameStream> stream;
  std::optional<FramePipeline> pipeline;
  GstBufferPool* pool = nullptr;
  GstSegment segment{};
  bool restart = true;  // the next buffer starts the stream again where its timestamp says
  bool discont = true;  // and the next frame pushed follows no frame before it
  guint64 processed = 0, dropped = 0;
};

}  // namespace
}  // namespace vortiga

struct _GstVortiga {
  GstAudioVisualizer parent;
  vortiga::ElementState* state;
};

G_DEFINE_TYPE(GstVortiga, gst_vortiga, GST_TYPE_AUDIO_VISUALIZER)
GST_ELEMENT_REGISTER_DEFINE(vortiga, "vortiga", GST_RANK_NONE, GST_TYPE_VORTIGA)

namespace vortiga {

void RememberPluginFile(const char* pluginFile) { PluginFile() = pluginFile ? pluginFile : ""; }

namespace {

#define VORTIGA_AUDIO_CAPS \
  "audio/x-raw, format = (string) { " GST_AUDIO_NE(S16) ", " GST_AUDIO_NE(F32) " }, " \
  "layout = (string) interleaved, rate = (int) [ 1000, 768000 ], channels = (int) [ 1, max ]"
// Our words are 0x00RRGGBB: BGRx in memory on a little-endian machine, xRGB
// on a big-endian one; the other order costs a byte swap a pixel.
#if G_BYTE_ORDER == G_LITTLE_ENDIAN
#define VORTIGA_VIDEO_FORMATS "{ BGRx, xRGB }"
constexpr GstVideoFormat kNativeFormat = GST_VIDEO_FORMAT_BGRx;
#else
#define VORTIGA_VIDEO_FORMATS "{ xRGB, BGRx }"
constexpr GstVideoFormat kNativeFormat = GST_VIDEO_FORMAT_xRGB;
#endif
// Any size; a frame rate whose terms stay below 2^20 (FrameFirstSample's
// bound), which the range can only approach: no 0/1, no variable rate.
#define VORTIGA_VIDEO_CAPS                                \
  "video/x-raw, format = (string) " VORTIGA_VIDEO_FORMATS \
  ", width = (int) [ 1, max ], height = (int) "           \
  "[ 1, max ], framerate = (fraction) [ 1/1048575, 1048575/1 ]"
static_assert(kLowestRate == 1000 && kHighestRate == 768000, "the sink caps name the core's rates");

GstStaticPadTemplate sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(VORTIGA_AUDIO_CAPS));
GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(VORTIGA_VIDEO_CAPS));

GType BackgroundType() {
  static GType type = 0;
  if (g_once_init_enter(&type)) {
    static const GEnumValue values[] = {
        {gint(Background::Clear), "Clear the picture before each frame", "clear"},
        {gint(Background::Fade), "Fade the last picture, to half its brightness every 50 ms", "fade"},
        {gint(Background::Keep), "Keep the last picture: every frame piles onto it", "keep"},
        {0, nullptr, nullptr}};
    g_once_init_leave(&type, g_enum_register_static("GstVortigaBackground", values));
  }
  return type;
}

ElementState& StateOf(GstVortiga* self) { return *self->state; }
GstAudioVisualizer* BaseOf(GstVortiga* self) { return GST_AUDIO_VISUALIZER(self); }

FrameRate FrameRateOf(const GstVideoInfo& info) {
  return {GST_VIDEO_INFO_FPS_N(&info), GST_VIDEO_INFO_FPS_D(&info)};
}

// The time frame n shows, in the audio's own timeline.
GstClockTime FrameTime(std::int64_t n, FrameRate fps) {
  return gst_util_uint64_scale(guint64(n), guint64(fps.den) * GST_SECOND, guint64(fps.num));
}

Background CurrentBackground(GstVortiga* self) {
  GST_OBJECT_LOCK(self);
  const Background background = StateOf(self).background;
  GST_OBJECT_UNLOCK(self);
  return background;
}

// Resets what a flush or a new start forgets: the QoS figures, the segment,
// the place in the stream; the picture goes back to black.
void ForgetStream(GstVortiga* self) {
  ElementState& state = StateOf(self);
  GST_OBJECT_LOCK(self);
  state.proportion = 1.0;
  state.earliestTime = GST_CLOCK_TIME_NONE;
  GST_OBJECT_UNLOCK(self);
  gst_segment_init(&state.segment, GST_FORMAT_TIME);
  state.restart = true;
  state.discont = true;
  if (state.pipeline) ResizeFrames(*state.pipeline, state.pipeline->size);
}

void ReleasePool(ElementState& state) {
  if (state.pool == nullptr) return;
  gst_buffer_pool_set_active(state.pool, FALSE);
  gst_object_unref(state.pool);
  state.pool = nullptr;
}

// The output buffers: downstream's pool when it offers one, else our own.
bool DecideAllocation(GstVortiga* self, GstCaps* caps, const GstVideoInfo& info) {
  ElementState& state = StateOf(self);
  GstQuery* query = gst_query_new_allocation(caps, TRUE);
  if (!gst_pad_peer_query(state.src, query)) GST_DEBUG_OBJECT(self, "no allocation answer downstream");

  GstBufferPool* pool = nullptr;
  guint size = guint(GST_VIDEO_INFO_SIZE(&info)), min = 0, max = 0;
  if (gst_query_get_n_allocation_pools(query) > 0) {
    gst_query_parse_nth_allocation_pool(query, 0, &pool, &size, &min, &max);
    size = MAX(size, guint(GST_VIDEO_INFO_SIZE(&info)));
  }
  GstAllocator* allocator = nullptr;
  GstAllocationParams params;
  gst_allocation_params_init(&params);
  if (gst_query_get_n_allocation_params(query) > 0) {
    gst_query_parse_nth_allocation_param(query, 0, &allocator, &params);
  }
  gst_query_unref(query);
  if (pool == nullptr) pool = gst_video_buffer_pool_new();

  GstStructure* config = gst_buffer_pool_get_config(pool);
  gst_buffer_pool_config_set_params(config, caps, size, min, max);
  gst_buffer_pool_config_set_allocator(config, allocator, &params);
  gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
  bool configured = gst_buffer_pool_set_config(pool, config);
  if (!configured) {
    // A pool may answer with a configuration of its own; take it if it fits.
    config = gst_buffer_pool_get_config(pool);
    configured = gst_buffer_pool_config_validate_params(config, caps, size, min, max) &&
                 gst_buffer_pool_set_config(pool, config);
    if (!configured && config != nullptr) gst_structure_free(config);
  }
  if (allocator != nullptr) gst_object_unref(allocator);
  if (!configured || !gst_buffer_pool_set_active(pool, TRUE)) {
    GST_WARNING_OBJECT(self, "no buffer pool for %" GST_PTR_FORMAT, static_cast<gpointer>(caps));
    gst_object_unref(pool);
    return false;
  }
  ReleasePool(state);
  state.pool = pool;
  return true;
}

// The video side: the caps downstream takes nearest 640x480 at 60 frames a
// second, a buffer pool for them, and a frame pipeline of that size and rate.
bool NegotiateSource(GstVortiga* self) {
  ElementState& state = StateOf(self);
  if (!state.module) return false;
  GstCaps* templ = gst_pad_get_pad_template_caps(state.src);
  GstCaps* caps = gst_pad_peer_query_caps(state.src, templ);
  gst_caps_unref(templ);
  if (gst_caps_is_empty(caps)) {
    GST_DEBUG_OBJECT(self, "downstream takes none of our video caps");
    gst_caps_unref(caps);
    return false;
  }
  caps = gst_caps_make_writable(gst_caps_truncate(caps));
  GstStructure* structure = gst_caps_get_structure(caps, 0);
  gst_structure_fixate_field_nearest_int(structure, "width", 640);
  gst_structure_fixate_field_nearest_int(structure, "height", 480);
  gst_structure_fixate_field_nearest_fraction(structure, "framerate", 60, 1);
  if (gst_structure_has_field(structure, "pixel-aspect-ratio")) {
    gst_structure_fixate_field_nearest_fraction(structure, "pixel-aspect-ratio", 1, 1);
  }
  caps = gst_caps_fixate(caps);

  GstVideoInfo info;
  const bool parsed = gst_video_info_from_caps(&info, caps);
  const FrameRate fps = parsed ? FrameRateOf(info) : FrameRate{0, 1};
  if (!parsed || fps.num <= 0 || fps.den <= 0 || fps.num >= kMostRateTerm || fps.den >= kMostRateTerm) {
    GST_WARNING_OBJECT(self, "cannot draw frames for %" GST_PTR_FORMAT, static_cast<gpointer>(caps));
    gst_caps_unref(caps);
    return false;
  }
  GST_DEBUG_OBJECT(self, "video caps %" GST_PTR_FORMAT, static_cast<gpointer>(caps));
  const bool set = gst_pad_set_caps(state.src, caps) && DecideAllocation(self, caps, info);
  gst_caps_unref(caps);
  if (!set) return false;

  GstAudioVisualizer* base = BaseOf(self);
  const FrameSize size{GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)};
  const bool sameFrames = state.pipeline && state.pipeline->size.width == size.width &&
                          state.pipeline->size.height == size.height &&
                          GST_VIDEO_INFO_FPS_N(&base->vinfo) == fps.num &&
                          GST_VIDEO_INFO_FPS_D(&base->vinfo) == fps.den;
  base->vinfo = info;
  GST_OBJECT_LOCK(self);
  state.frameDuration = FrameTime(1, fps);
  GST_OBJECT_UNLOCK(self);
  if (!sameFrames) {
    state.pipeline =
        MakeFramePipeline(state.module->queryModule()->drawFrame, size, CurrentBackground(self), fps);
  }
  if (state.stream) ChangeFrameRate(*state.stream, fps);
  return true;
}

bool SetSinkCaps(GstVortiga* self, GstCaps* caps) {
  ElementState& state = StateOf(self);
  GstAudioInfo info;
  if (!gst_audio_info_from_caps(&info, caps)) {
    GST_WARNING_OBJECT(self, "cannot read audio caps %" GST_PTR_FORMAT, static_cast<gpointer>(caps));
    return false;
  }
  const std::int64_t rate = GST_AUDIO_INFO_RATE(&info);
  if (!state.stream || state.stream->rate != rate) {
    // Another rate counts other samples: the frames start again from the next buffer.
    const GstVideoInfo& video = BaseOf(self)->vinfo;
    const FrameRate fps = GST_VIDEO_INFO_FPS_N(&video) > 0 ? FrameRateOf(video) : FrameRate{60, 1};
    state.stream = MakeFrameStream(rate, fps);
    state.restart = true;
  }
  BaseOf(self)->ainfo = info;
  return NegotiateSource(self);
}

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

void CopyPicture(const FramePipeline& pipeline, GstVideoFrame& frame) {
  const bool swap = GST_VIDEO_FRAME_FORMAT(&frame) != kNativeFormat;
  auto* out = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  const auto stride = std::size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
  const auto width = std::size_t(pipeline.size.width);
  for (std::size_t y = 0; y < std::size_t(pipeline.size.height); ++y) {
    const std::uint32_t* row = pipeline.pixels.data() + y * width;
    guint8* line = out + y * stride;
    if (!swap) {
      std::memcpy(line, row, width * 4);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t word = GUINT32_SWAP_LE_BE(row[x]);
      std::memcpy(line + 4 * x, &word, 4);
    }
  }
}

GstFlowReturn PushPicture(GstVortiga* self, std::int64_t n, GstClockTime pts, GstClockTime duration) {
  ElementState& state = StateOf(self);
  GstBuffer* buffer = nullptr;
  const GstFlowReturn acquired = gst_buffer_pool_acquire_buffer(state.pool, &buffer, nullptr);
  if (acquired != GST_FLOW_OK) return acquired;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &BaseOf(self)->vinfo, buffer, GST_MAP_WRITE)) {
    gst_buffer_unref(buffer);
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("cannot write into a video buffer"), (nullptr));
    return GST_FLOW_ERROR;
  }
  CopyPicture(*state.pipeline, frame);
  gst_video_frame_unmap(&frame);
  GST_BUFFER_PTS(buffer) = pts;
  GST_BUFFER_DURATION(buffer) = duration;
  GST_BUFFER_OFFSET(buffer) = guint64(n);
  GST_BUFFER_OFFSET_END(buffer) = guint64(n + 1);
  if (state.discont) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
  state.discont = false;
  return gst_pad_push(state.src, buffer);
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

void PushSamples(FrameStream& stream, const GstAudioInfo& info, const GstMapInfo& map) {
  const int channels = GST_AUDIO_INFO_CHANNELS(&info);
  if (GST_AUDIO_INFO_FORMAT(&info) == GST_AUDIO_FORMAT_F32) {
    PushInterleaved(stream,
                    std::span(reinterpret_cast<const float*>(map.data), map.size / sizeof(float)), channels);
  } else {
    PushInterleaved(
        stream,
        std::span(reinterpret_cast<const std::int16_t*>(map.data), map.size / sizeof(std::int16_t)),
        channels);
  }
}

GstFlowReturn TakeBuffer(GstVortiga* self, GstBuffer* buffer) {
  ElementState& state = StateOf(self);
  if (gst_pad_check_reconfigure(state.src) && !NegotiateSource(self)) {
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
  if (!state.restart && BreaksOff(stream, index)) {
    // The sound before the jump ends there, with the frames the render
    // would draw of it; the frames start again at the new place.
    GST_DEBUG_OBJECT(self, "the audio jumps to sample %" G_GINT64_FORMAT, index);
    EndStream(stream);
    const GstFlowReturn drawn = DrawReadyFrames(self);
    if (drawn != GST_FLOW_OK) return drawn;
    state.restart = true;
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
  PushSamples(stream, BaseOf(self)->ainfo, map);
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
      const bool set = Guarded(self, false, [&] { return SetSinkCaps(self, caps); });
      gst_event_unref(event);
      return set;
    }
    case GST_EVENT_SEGMENT:
      // Frames are stamped in the audio's timeline, so they share its segment.
      gst_event_copy_segment(event, &state.segment);
      return gst_pad_push_event(state.src, event);
    case GST_EVENT_FLUSH_STOP:
      ForgetStream(self);
      return gst_pad_push_event(state.src, event);
    case GST_EVENT_EOS:
      // The frames the render would still draw, over the silence past the end.
      if (state.stream) {
        EndOfSound(state.stream->maker);
        const GstFlowReturn drawn = Guarded(self, GST_FLOW_ERROR, [&] { return DrawReadyFrames(self); });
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
  const gint rate = GST_AUDIO_INFO_RATE(&BaseOf(self)->ainfo);
  if (rate <= 0 || !gst_pad_peer_query(StateOf(self).sink, query)) return FALSE;
  gboolean live = FALSE;
  GstClockTime min = 0, max = 0;
  gst_query_parse_latency(query, &live, &min, &max);
  // A frame is drawn once the samples up to its look-ahead have come.
  const GstClockTime ours = gst_util_uint64_scale_int(guint64(LookAheadSamples(rate)), GST_SECOND, rate);
  gst_query_set_latency(query, live, min + ours, GST_CLOCK_TIME_IS_VALID(max) ? max + ours : max);
  return TRUE;
}

// The module is loaded as the element starts to stream, so a `module` set in
// NULL or READY is the one that draws, and a file that is not a module fails
// the change to PAUSED with an error naming it.
bool LoadNamedModule(GstVortiga* self) {
  ElementState& state = StateOf(self);
  GST_OBJECT_LOCK(self);
  const std::string path = state.modulePath;
  state.moduleInUse = true;
  GST_OBJECT_UNLOCK(self);
  try {
    state.module = LoadModule(path);
    return true;
  } catch (const std::exception& error) {
    GST_OBJECT_LOCK(self);
    state.moduleInUse = false;
    GST_OBJECT_UNLOCK(self);
    GST_ELEMENT_ERROR(self, RESOURCE, OPEN_READ, ("%s", error.what()),
                      ("the module property names '%s'", path.c_str()));
    return false;
  }
}

void UnloadNamedModule(GstVortiga* self) {
  ElementState& state = StateOf(self);
  if (state.module) UnloadModule(*state.module);
  state.module.reset();
  GST_OBJECT_LOCK(self);
  state.moduleInUse = false;
  GST_OBJECT_UNLOCK(self);
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
  GstVortiga* self = GST_VORTIGA(element);
  ElementState& state = StateOf(self);
  if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
    if (!LoadNamedModule(self)) return GST_STATE_CHANGE_FAILURE;
    ForgetStream(self);
    state.processed = state.dropped = 0;
  }
  const GstStateChangeReturn result =
      GST_ELEMENT_CLASS(gst_vortiga_parent_class)->change_state(element, transition);
  const bool stopped = transition == GST_STATE_CHANGE_PAUSED_TO_READY ||
                       (transition == GST_STATE_CHANGE_READY_TO_PAUSED && result == GST_STATE_CHANGE_FAILURE);
  if (stopped) {
    // The streaming thread has stopped: nothing draws with the module any more.
    ReleasePool(state);
    state.stream.reset();
    state.pipeline.reset();
    gst_audio_info_init(&BaseOf(self)->ainfo);
    gst_video_info_init(&BaseOf(self)->vinfo);
    UnloadNamedModule(self);
  }
  return result;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* param) {
  GstVortiga* self = GST_VORTIGA(object);
  ElementState& state = StateOf(self);
  std::optional<std::string> refused;  // the module that stays
  GST_OBJECT_LOCK(self);
  switch (id) {
    case kPropertyModule: {
      // Changeable in NULL and READY only: read back, it names the module that draws.
      const gchar* path = g_value_get_string(value);
      if (state.moduleInUse) {
        refused = state.modulePath;
      } else {
        state.modulePath = path ? path : DefaultModule();
      }
      break;
    }
    case kPropertyBackground:
      state.background = Background(g_value_get_enum(value));
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
      break;
  }
  GST_OBJECT_UNLOCK(self);
  if (refused) {
    g_warning("vortiga: the module cannot change in the PAUSED or PLAYING state; it stays '%s'",
              refused->c_str());
  }
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* param) {
  GstVortiga* self = GST_VORTIGA(object);
  ElementState& state = StateOf(self);
  GST_OBJECT_LOCK(self);
  switch (id) {
    case kPropertyModule:
      g_value_set_string(value, state.modulePath.c_str());
      break;
    case kPropertyBackground:
      g_value_set_enum(value, gint(state.background));
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
      break;
  }
  GST_OBJECT_UNLOCK(self);
}

void Finalize(GObject* object) {
  GstVortiga* self = GST_VORTIGA(object);
  ReleasePool(StateOf(self));
  if (StateOf(self).module) UnloadModule(*StateOf(self).module);
  delete self->state;
  G_OBJECT_CLASS(gst_vortiga_parent_class)->finalize(object);
}

}  // namespace
}  // namespace vortiga

static void gst_vortiga_class_init(GstVortigaClass* klass) {
  using namespace vortiga;
  GST_DEBUG_CATEGORY_INIT(vortiga_debug, "vortiga", 0, "Vortiga visualization");
  GObjectClass* objectClass = G_OBJECT_CLASS(klass);
  GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
  objectClass->set_property = SetProperty;
  objectClass->get_property = GetProperty;
  objectClass->finalize = Finalize;
  elementClass->change_state = GST_DEBUG_FUNCPTR(ChangeState);

  g_object_class_install_property(
      objectClass, kPropertyModule,
      g_param_spec_string("module", "Module file",
                          "The Vortiga module file to draw with, loaded through QueryModule when the element "
                          "goes from READY to PAUSED (default: Vortiga.so beside the plug-in)",
                          DefaultModule().c_str(),
                          GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY)));
  g_object_class_install_property(
      objectClass, kPropertyBackground,
      g_param_spec_enum("background", "Background",
                        "What becomes of the last picture before the module draws the next one",
                        BackgroundType(), gint(kDefaultBackground),
                        GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING)));

  gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
  gst_element_class_add_static_pad_template(elementClass, &srcTemplate);
  gst_element_class_set_static_metadata(
      elementClass, "Vortiga", "Visualization",
      "Vortiga's traces and rings over the sound, drawn by the Vortiga module "
      "frame for frame as the offline render draws them",
      "Vortiga");
  gst_type_mark_as_plugin_api(BackgroundType(), GstPluginAPIFlags(0));
}

// The base class made the pads and handles them with its own fixed count of
// samples a frame; ours keeps every sample the snapshots need and decides
// which frames are due, so the pads get our functions.
static void gst_vortiga_init(GstVortiga* self) {
  using namespace vortiga;
  self->state = new ElementState;
  ElementState& state = *self->state;
  state.sink = gst_element_get_static_pad(GST_ELEMENT(self), "sink");
  state.src = gst_element_get_static_pad(GST_ELEMENT(self), "src");
  // The element holds its pads for as long as it lives; these were extra references.
  gst_object_unref(state.sink);
  gst_object_unref(state.src);
  gst_pad_set_chain_function(state.sink, GST_DEBUG_FUNCPTR(Chain));
  gst_pad_set_event_function(state.sink, GST_DEBUG_FUNCPTR(SinkEvent));
  gst_pad_set_event_function(state.src, GST_DEBUG_FUNCPTR(SourceEvent));
  gst_pad_set_query_function(state.src, GST_DEBUG_FUNCPTR(SourceQuery));
  g_object_set(self, "shader", GST_AUDIO_VISUALIZER_SHADER_NONE, nullptr);
  gst_segment_init(&state.segment, GST_FORMAT_TIME);
}
