// SPDX-License-Identifier: GPL-2.0-or-later
#include "gstreamer/negotiation.h"

#include <gst/audio/audio.h>
#include <gst/video/gstvideopool.h>
#include <gst/video/video.h>

#include <cstring>

#include "core/snapshot_maker.h"

#define GST_CAT_DEFAULT vortiga_debug

namespace vortiga {
namespace {

// GST_AUDIO_NE names the machine's own byte order, so PushSamples can read the mapped bytes as
// floats or 16-bit integers without converting them.
#define VORTIGA_AUDIO_CAPS \
  "audio/x-raw, format = (string) { " GST_AUDIO_NE(S16) ", " GST_AUDIO_NE(F32) " }, " \
  "layout = (string) interleaved, rate = (int) [ 1000, 768000 ], channels = (int) [ 1, max ]"
// Our words are 0x00RRGGBB: BGRx in memory on a little-endian machine, xRGB
// on a big-endian one; the other order costs a byte swap a pixel.
#if G_BYTE_ORDER == G_LITTLE_ENDIAN
#define VORTIGA_VIDEO_FORMATS "{ BGRx, xRGB }"
// The format whose bytes in memory are the pipeline's words as they stand; CopyPicture swaps bytes
// for the other one.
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
// The caps spell the rates out as text, so this stops the build if the core's range moves away
// from them.
static_assert(kLowestRate == 1000 && kHighestRate == 768000, "the sink caps name the core's rates");

// FrameFirstSample keeps its products inside 64 bits for these.
constexpr gint kMostRateTerm = 1 << 20;

GstStaticPadTemplate sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(VORTIGA_AUDIO_CAPS));
GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(VORTIGA_VIDEO_CAPS));

FrameRate FrameRateOf(const GstVideoInfo& info) {
  return {GST_VIDEO_INFO_FPS_N(&info), GST_VIDEO_INFO_FPS_D(&info)};
}

// The output buffers: downstream's pool when it offers one, else our own.
bool DecideAllocation(GstVortiga* self, GstCaps* caps, const GstVideoInfo& info) {
  ElementState& state = StateOf(self);
  GstQuery* query = gst_query_new_allocation(caps, TRUE);
  // An unanswered query is no failure: it then lists no pools and no allocators, and the defaults
  // below stand.
  if (!gst_pad_peer_query(state.src, query)) GST_DEBUG_OBJECT(self, "no allocation answer downstream");

  GstBufferPool* pool = nullptr;
  // With no pool on offer, the two zeros mean that no buffers are allocated ahead and that their
  // number has no limit.
  guint size = guint(GST_VIDEO_INFO_SIZE(&info)), min = 0, max = 0;
  if (gst_query_get_n_allocation_pools(query) > 0) {
    gst_query_parse_nth_allocation_pool(query, 0, &pool, &size, &min, &max);
    // Downstream may name a smaller size, but a 640x480 frame needs 640 * 480 * 4 = 1228800 bytes.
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
  // With video meta a buffer may carry a stride of its own, which is why CopyPicture asks the
  // mapped frame for it.
  gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
  bool configured = gst_buffer_pool_set_config(pool, config);
  if (!configured) {
    // A pool may answer with a configuration of its own; take it if it fits.
    config = gst_buffer_pool_get_config(pool);
    configured = gst_buffer_pool_config_validate_params(config, caps, size, min, max) &&
                 gst_buffer_pool_set_config(pool, config);
    if (!configured && config != nullptr) gst_structure_free(config);
  }
  // The pool's configuration holds its own reference to the allocator, so the one the query gave
  // us ends here.
  if (allocator != nullptr) gst_object_unref(allocator);
  // Until this has passed, the state's pool is left as it was.
  if (!configured || !gst_buffer_pool_set_active(pool, TRUE)) {
    GST_WARNING_OBJECT(self, "no buffer pool for %" GST_PTR_FORMAT, static_cast<gpointer>(caps));
    gst_object_unref(pool);
    return false;
  }
  ReleasePool(state);
  state.pool = pool;
  return true;
}

// The pipeline's rows lie end to end, width words each, while the buffer's rows are `stride` bytes
// apart, perhaps with padding. The mapped frame must have the pipeline's size, as nothing here
// checks it.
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
      // 0x00112233 becomes 0x33221100: the same four bytes in the opposite order in memory.
      const std::uint32_t word = GUINT32_SWAP_LE_BE(row[x]);
      std::memcpy(line + 4 * x, &word, 4);
    }
  }
}

}  // namespace

void AddPadTemplates(GstElementClass* elementClass) {
  gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
  gst_element_class_add_static_pad_template(elementClass, &srcTemplate);
}

// n * den seconds / num, rounded down, with a wide intermediate product. At 60/1, frames 1, 2 and
// 3 fall at 16666666, 33333333 and 50000000 ns. DrawReadyFrames takes a duration as the difference
// of two such times, so the rounding never adds up. n must not be negative, nor fps.num zero.
GstClockTime FrameTime(std::int64_t n, FrameRate fps) {
  return gst_util_uint64_scale(guint64(n), guint64(fps.den) * GST_SECOND, guint64(fps.num));
}

// Does nothing without a pool, so it can be called twice. Buffers still downstream keep their own
// reference to the pool.
void ReleasePool(ElementState& state) {
  if (state.pool == nullptr) return;
  gst_buffer_pool_set_active(state.pool, FALSE);
  gst_object_unref(state.pool);
  state.pool = nullptr;
}

bool NegotiateVideo(GstVortiga* self) {
  ElementState& state = StateOf(self);
  if (!state.module) return false;
  GstCaps* templ = gst_pad_get_pad_template_caps(state.src);
  // Our template goes along as the filter, so the answer stays within what we can draw.
  GstCaps* caps = gst_pad_peer_query_caps(state.src, templ);
  gst_caps_unref(templ);
  if (gst_caps_is_empty(caps)) {
    GST_DEBUG_OBJECT(self, "downstream takes none of our video caps");
    gst_caps_unref(caps);
    return false;
  }
  // Only the first structure, the one downstream prefers, is kept and fixed.
  caps = gst_caps_make_writable(gst_caps_truncate(caps));
  GstStructure* structure = gst_caps_get_structure(caps, 0);
  // Each field takes the allowed value nearest the wish: a width range of [ 1, 320 ] gives 320, an
  // open one 640.
  gst_structure_fixate_field_nearest_int(structure, "width", 640);
  gst_structure_fixate_field_nearest_int(structure, "height", 480);
  gst_structure_fixate_field_nearest_fraction(structure, "framerate", 60, 1);
  // Our template says nothing of the pixel shape, so the field is there only if downstream names
  // it; square is then preferred.
  if (gst_structure_has_field(structure, "pixel-aspect-ratio")) {
    gst_structure_fixate_field_nearest_fraction(structure, "pixel-aspect-ratio", 1, 1);
  }
  caps = gst_caps_fixate(caps);

  GstVideoInfo info;
  const bool parsed = gst_video_info_from_caps(&info, caps);
  const FrameRate fps = parsed ? FrameRateOf(info) : FrameRate{0, 1};
  // The caps range bounds the fraction's value, not its terms: 2000001/2 lies inside it, yet its
  // numerator is over 2^20. Caps that cannot be parsed fail here too, through the rate 0/1.
  if (!parsed || fps.num <= 0 || fps.den <= 0 || fps.num >= kMostRateTerm || fps.den >= kMostRateTerm) {
    GST_WARNING_OBJECT(self, "cannot draw frames for %" GST_PTR_FORMAT, static_cast<gpointer>(caps));
    gst_caps_unref(caps);
    return false;
  }
  GST_DEBUG_OBJECT(self, "video caps %" GST_PTR_FORMAT, static_cast<gpointer>(caps));
  // The caps go out before the allocation query, so downstream knows the format it is asked to
  // provide buffers for.
  const bool set = gst_pad_set_caps(state.src, caps) && DecideAllocation(self, caps, info);
  gst_caps_unref(caps);
  if (!set) return false;

  const FrameSize size{GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)};
  // Compared before state.video is overwritten below, as it still holds the rate of the present
  // pipeline.
  const bool sameFrames = state.pipeline && state.pipeline->size.width == size.width &&
                          state.pipeline->size.height == size.height &&
                          GST_VIDEO_INFO_FPS_N(&state.video) == fps.num &&
                          GST_VIDEO_INFO_FPS_D(&state.video) == fps.den;
  state.video = info;
  // SourceEvent reads the duration under this lock when a QoS event comes, possibly on another
  // thread.
  GST_OBJECT_LOCK(self);
  state.frameDuration = FrameTime(1, fps);
  GST_OBJECT_UNLOCK(self);
  // A kept pipeline keeps its picture, so a change of pixel format alone does not cut the trails.
  if (!sameFrames) {
    state.pipeline =
        MakeFramePipeline(state.module->queryModule()->drawFrame, size, CurrentBackground(self), fps);
  }
  if (state.stream) ChangeFrameRate(*state.stream, fps);
  return true;
}

bool SetAudioCaps(GstVortiga* self, GstCaps* caps) {
  ElementState& state = StateOf(self);
  GstAudioInfo info;
  if (!gst_audio_info_from_caps(&info, caps)) {
    GST_WARNING_OBJECT(self, "cannot read audio caps %" GST_PTR_FORMAT, static_cast<gpointer>(caps));
    return false;
  }
  const std::int64_t rate = GST_AUDIO_INFO_RATE(&info);
  // At an unchanged rate the stream and its held samples stay; new channels or another sample
  // format only change state.audio, which PushSamples reads.
  if (!state.stream || state.stream->rate != rate) {
    // Another rate counts other samples: the frames start again from the next buffer.
    const FrameRate fps =
        GST_VIDEO_INFO_FPS_N(&state.video) > 0 ? FrameRateOf(state.video) : FrameRate{60, 1};
    // On the first caps no video rate is settled yet, so 60/1 stands in until NegotiateVideo
    // passes the real one to ChangeFrameRate.
    state.stream = MakeFrameStream(rate, fps);
    state.restart = true;
  }
  state.audio = info;
  return NegotiateVideo(self);
}

// DrawReadyFrames calls this once the pipeline has drawn frame n; a pool and negotiated video caps
// must be there.
GstFlowReturn PushPicture(GstVortiga* self, std::int64_t n, GstClockTime pts, GstClockTime duration) {
  ElementState& state = StateOf(self);
  GstBuffer* buffer = nullptr;
  // The pool's own result goes back unchanged, so a flushing pool is not reported as an error.
  const GstFlowReturn acquired = gst_buffer_pool_acquire_buffer(state.pool, &buffer, nullptr);
  if (acquired != GST_FLOW_OK) return acquired;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &state.video, buffer, GST_MAP_WRITE)) {
    gst_buffer_unref(buffer);
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("cannot write into a video buffer"), (nullptr));
    return GST_FLOW_ERROR;
  }
  CopyPicture(*state.pipeline, frame);
  // The writing must be finished before the buffer is handed downstream.
  gst_video_frame_unmap(&frame);
  GST_BUFFER_PTS(buffer) = pts;
  GST_BUFFER_DURATION(buffer) = duration;
  GST_BUFFER_OFFSET(buffer) = guint64(n);
  GST_BUFFER_OFFSET_END(buffer) = guint64(n + 1);
  // Only the first buffer after a restart or flush carries the mark.
  if (state.discont) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
  state.discont = false;
  // The push takes over our reference whatever it returns, so the buffer must not be touched
  // afterwards.
  return gst_pad_push(state.src, buffer);
}

}  // namespace vortiga
