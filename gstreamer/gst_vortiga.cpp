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
 * are dropped under QoS.
 *
 * Each buffer's timestamp says where its samples lie. A gap of up to 40 ms
 * (or an overlap as short) is closed up: the samples follow on from those
 * before, as decoders' rounding and drift need. A longer gap, any gap or
 * overlap in a buffer marked DISCONT, a new segment and another sample rate
 * end the sound before them, with the frames the render would draw of it,
 * and the frames start again at the first whose waveform starts at the new
 * place, marked DISCONT: the frames of a gap are skipped, not drawn over
 * silence. Where the sound goes back over frames already shown, those are
 * not shown again and the frames go on from the first after the last one
 * shown, so within a segment the frames' timestamps never go back.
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
 * when it asks nothing. The `background` property decides what becomes of
 * the last picture. The `module` property can change in the NULL and READY
 * states; the module loads as the element goes from READY to PAUSED, and a
 * file that is not a module (a FIFO, a folder, a library for another
 * machine, a damaged descriptor, a hook outside the module's code) fails
 * that change with an element error naming it, before anything of it is
 * called.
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

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "gstreamer/element_state.h"
#include "gstreamer/negotiation.h"
#include "gstreamer/streaming.h"

G_GNUC_INTERNAL GST_DEBUG_CATEGORY(vortiga_debug);
#define GST_CAT_DEFAULT vortiga_debug

G_DEFINE_TYPE(GstVortiga, gst_vortiga, GST_TYPE_ELEMENT)
GST_ELEMENT_REGISTER_DEFINE(vortiga, "vortiga", GST_RANK_NONE, GST_TYPE_VORTIGA)

namespace vortiga {
namespace {

// The properties, in one place.
enum Property : guint { kPropertyModule = 1, kPropertyBackground };

std::string& PluginFile() {
  static std::string file;
  return file;
}

std::string DefaultModule() {
  const std::string& plugin = PluginFile();
  const auto slash = plugin.find_last_of('/');
  return (slash == std::string::npos ? std::string("./") : plugin.substr(0, slash + 1)) + "Vortiga.so";
}

// The backgrounds by the core's names and codes, each with what it does.
std::string_view BackgroundBlurb(Background background) {
  switch (background) {
    case Background::Clear:
      return "Clear the picture before each frame";
    case Background::Fade:
      return "Fade the last picture, to half its brightness every 50 ms";
    case Background::Keep:
      return "Keep the last picture: every frame piles onto it";
  }
  return "";
}

GType BackgroundType() {
  static GType type = 0;
  if (g_once_init_enter(&type)) {
    // The names in the core's table are literals, so their views end in NUL.
    static GEnumValue values[kBackgrounds.size() + 1] = {};
    for (std::size_t i = 0; i < kBackgrounds.size(); ++i) {
      const BackgroundEntry& entry = kBackgrounds[i];
      values[i] = {entry.code, BackgroundBlurb(entry.background).data(), entry.name.data()};
    }
    g_once_init_leave(&type, g_enum_register_static("GstVortigaBackground", values));
  }
  return type;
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
    gst_audio_info_init(&state.audio);
    gst_video_info_init(&state.video);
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
      state.background = BackgroundOfCode(g_value_get_enum(value)).value_or(kDefaultBackground);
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
      g_value_set_enum(value, BackgroundCode(state.background));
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

void RememberPluginFile(const char* pluginFile) { PluginFile() = pluginFile ? pluginFile : ""; }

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
                        BackgroundType(), BackgroundCode(kDefaultBackground),
                        GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING)));

  AddPadTemplates(elementClass);
  gst_element_class_set_static_metadata(
      elementClass, "Vortiga", "Visualization",
      "Vortiga's traces and rings over the sound, drawn by the Vortiga module "
      "frame for frame as the offline render draws them",
      "Vortiga");
  gst_type_mark_as_plugin_api(BackgroundType(), GstPluginAPIFlags(0));
}

static void gst_vortiga_init(GstVortiga* self) {
  using namespace vortiga;
  self->state = new ElementState;
  ElementState& state = *self->state;
  state.modulePath = DefaultModule();
  state.background = kDefaultBackground;
  GstElementClass* elementClass = GST_ELEMENT_GET_CLASS(self);
  state.sink = gst_pad_new_from_template(gst_element_class_get_pad_template(elementClass, "sink"), "sink");
  state.src = gst_pad_new_from_template(gst_element_class_get_pad_template(elementClass, "src"), "src");
  ConnectPads(self);
  // The element holds its pads for as long as it lives.
  gst_element_add_pad(GST_ELEMENT(self), state.sink);
  gst_element_add_pad(GST_ELEMENT(self), state.src);
  gst_audio_info_init(&state.audio);
  gst_video_info_init(&state.video);
  gst_segment_init(&state.segment, GST_FORMAT_TIME);
}
