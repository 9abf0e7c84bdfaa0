// SPDX-License-Identifier: GPL-2.0-or-later
// vlc: the VLC side of the `vortiga` visualization (visual_feed.h is its
// contract): the module descriptor and its options, the audio filter VLC
// opens for --audio-visual=vortiga, and the video output it draws into.
//
// VLC calls the filter, its flush and its drain from the audio decoder's
// thread with the audio output locked, one call at a time, so the state
// below needs no lock of its own. Each block is handed on as it came; the
// pictures it completes are drawn there and then, as VLC's own
// visualizations draw theirs, and a video output with every picture still
// queued makes that thread wait for one, which VLC's two seconds of audio
// ahead of the clock absorb.

// The plug-in's terms, in the words VLC shows for them.
#define VLC_MODULE_COPYRIGHT "Copyright (C) the Vortiga authors"
#define VLC_MODULE_LICENSE VLC_LICENSE_GPL_2_PLUS
#include <vlc_common.h>
#include <vlc_plugin.h>
#include <vlc_aout.h>
#include <vlc_configuration.h>
#include <vlc_filter.h>
#include <vlc_picture.h>
#include <vlc_vout.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/background.h"
#include "core/frame_limits.h"
#include "core/snapshot_maker.h"
#include "host/platform/library_folder.h"
#include "host/platform/module_loader.h"
#include "vlc/picture_log.h"
#include "vlc/visual_feed.h"

// VLC's headers leave the marking of translatable text to the plug-in; ours
// has no translations, so the text is the English as written.
#ifndef N_
#define N_(text) (text)
#endif

namespace {

using namespace vortiga;

constexpr std::int64_t kDefaultWidth = 640, kDefaultHeight = 480, kDefaultFps = 30;  // as the render

// VLC's preferences list the choices from constant tables of C strings.
constexpr const char* kBackgroundValues[] = {"clear", "fade", "keep"};
const char* const kBackgroundTexts[] = {N_("Clear the picture before each frame"),
                                        N_("Fade the last picture, to half its brightness every 50 ms"),
                                        N_("Keep the last picture: every frame piles onto it")};
constexpr bool SameBackgroundNames() {
  if (std::size(kBackgroundValues) != kBackgrounds.size()) return false;
  for (std::size_t i = 0; i < kBackgrounds.size(); ++i) {
    if (kBackgrounds[i].name != kBackgroundValues[i]) return false;
  }
  return true;
}
static_assert(SameBackgroundNames(), "the preferences list the core's backgrounds");

const char* DefaultBackgroundName() { return BackgroundName(kDefaultBackground).data(); }  // a literal's

struct FilterState {
  LoadedModule module{nullptr, nullptr, nullptr};
  std::optional<VisualFeed> feed;
  vout_thread_t* vout = nullptr;
  std::unique_ptr<PictureLog> log;
  std::int64_t lastDate = 0;  // of the newest picture handed over
  bool floats = true;
  int channels = 0;
};

FilterState& StateOf(filter_t* filter) { return *reinterpret_cast<FilterState*>(filter->p_sys); }

std::string InheritedString(filter_t* filter, const char* name) {
  char* value = var_InheritString(filter, name);
  std::string text = value ? value : "";
  free(value);
  return text;
}

// --effect-width and --effect-height are VLC's own, declared by its `visual`
// module for the size of a visualization's picture, with its defaults of
// 800x500. We take them when asked for, on the command line or in the
// preferences, and our own 640x480 (the render's) otherwise, or when VLC
// has no such options at all.
std::int64_t AskedSize(filter_t* filter, const char* name, std::int64_t fallback) {
  for (vlc_object_t* object = VLC_OBJECT(filter); object != nullptr; object = object->obj.parent) {
    if (var_Type(object, name) != 0) return var_GetInteger(object, name);
  }
  const module_config_t* item = config_FindConfig(name);
  if (item != nullptr && item->value.i != item->orig.i) return item->value.i;
  return fallback;
}

std::int64_t Within(filter_t* filter, const char* name, std::int64_t value, std::int64_t least,
                    std::int64_t most) {
  if (value >= least && value <= most) return value;
  const std::int64_t kept = std::clamp(value, least, most);
  msg_Warn(filter, "%s %lld is outside %lld...%lld: %lld", name, static_cast<long long>(value),
           static_cast<long long>(least), static_cast<long long>(most), static_cast<long long>(kept));
  return kept;
}

// The module file: the one asked for, else Vortiga.so beside this plug-in,
// where the install puts it.
std::string ModulePath(filter_t* filter) {
  const std::string asked = InheritedString(filter, "vortiga-module");
  if (!asked.empty()) return asked;
  const std::string folder = FolderOfLibraryHolding(reinterpret_cast<const void*>(&StateOf));
  return (folder.empty() ? std::string(".") : folder) + "/Vortiga.so";
}

// The pipeline's words lose their top byte on the way: RV32 names only the
// three colours, and a picture whose padding is zero is the same bytes
// whatever the module left there, as the render's pictures are.
void CopyInto(const FramePipeline& pipeline, picture_t* picture) {
  const plane_t& plane = picture->p[0];
  const auto width = std::min<std::size_t>(std::size_t(pipeline.size.width), std::size_t(plane.i_pitch) / 4);
  const auto rows = std::min<std::size_t>(std::size_t(pipeline.size.height), std::size_t(plane.i_lines));
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint32_t* from = pipeline.pixels.data() + y * std::size_t(pipeline.size.width);
    auto* to = reinterpret_cast<std::uint32_t*>(plane.p_pixels + y * std::size_t(plane.i_pitch));
    for (std::size_t x = 0; x < width; ++x) to[x] = from[x] & 0x00ffffffu;
  }
}

// Every frame the samples held complete, into a picture of the video output each.
void DrawPictures(filter_t* filter) {
  FilterState& state = StateOf(filter);
  VisualFeed& feed = *state.feed;
  while (const std::optional<FramePlace> place = DrawReadyFrame(feed, std::int64_t(mdate()))) {
    picture_t* picture = vout_GetPicture(state.vout);
    if (picture == nullptr) {
      msg_Warn(filter, "the video output has no picture for frame %lld", static_cast<long long>(place->frame));
      continue;
    }
    CopyInto(feed.pipeline, picture);
    picture->date = mtime_t(place->date);
    picture->b_progressive = true;
    picture->b_force = false;
    if (state.log->Active()) {
      const plane_t& plane = picture->p[0];
      state.log->Picture(*place, plane.p_pixels, std::size_t(plane.i_visible_pitch), std::size_t(plane.i_pitch),
                         std::size_t(plane.i_visible_lines));
    }
    vout_PutPicture(state.vout, picture);
    state.lastDate = place->date;
  }
}

block_t* Filter(filter_t* filter, block_t* block) {
  FilterState& state = StateOf(filter);
  try {
    if (state.floats) {
      const std::span<const float> samples(reinterpret_cast<const float*>(block->p_buffer),
                                           block->i_buffer / sizeof(float));
      FeedBlock(*state.feed, samples, state.channels, std::int64_t(block->i_pts));
    } else {
      const std::span<const std::int16_t> samples(reinterpret_cast<const std::int16_t*>(block->p_buffer),
                                                  block->i_buffer / sizeof(std::int16_t));
      FeedBlock(*state.feed, samples, state.channels, std::int64_t(block->i_pts));
    }
    DrawPictures(filter);
  } catch (const std::exception& error) {
    msg_Err(filter, "%s", error.what());
  }
  return block;  // the sound goes on as it came
}

void Flush(filter_t* filter) {
  StateOf(filter).lastDate = 0;
  try {
    RestartRun(*StateOf(filter).feed);
  } catch (const std::exception& error) {
    msg_Err(filter, "%s", error.what());
  }
}

// The longest the end of the sound waits for its last pictures to be shown.
constexpr mtime_t kLongestEndWait = 3 * CLOCK_FREQ;

// The end of the sound: its last frames, over silence. An audio output that
// plays no faster than the clock has heard nearly all of it by now; one that
// writes a file has not, and the video output would be closed with the last
// pictures still waiting for their dates, so the sound's end waits for them.
block_t* Drain(filter_t* filter) {
  FilterState& state = StateOf(filter);
  try {
    EndOfRun(*state.feed);
    DrawPictures(filter);
    if (state.lastDate > 0) {
      const mtime_t shown = mtime_t(state.lastDate) + CLOCK_FREQ / mtime_t(state.feed->stream.fps.num);
      msg_Dbg(filter, "the end of the sound: waiting %lld ms for the last picture",
              static_cast<long long>((shown - mdate()) / 1000));
      mwait(std::min(shown, mdate() + kLongestEndWait));
    }
    RestartRun(*state.feed);
  } catch (const std::exception& error) {
    msg_Err(filter, "%s", error.what());
  }
  return nullptr;  // nothing of the sound is held back
}

void Release(FilterState* state) {
  if (state->module.handle != nullptr) UnloadModule(state->module);
  delete state;
}

int Open(vlc_object_t* object) {
  auto* filter = reinterpret_cast<filter_t*>(object);
  audio_format_t& audio = filter->fmt_in.audio;
  const std::int64_t rate = audio.i_rate;
  const int channels = int(aout_FormatNbChannels(&audio));
  if (rate < kLowestRate || rate > kHighestRate || channels < 1) {
    msg_Err(filter, "cannot draw %lld Hz sound of %d channels: the rate must lie in %lld...%lld Hz",
            static_cast<long long>(rate), channels, static_cast<long long>(kLowestRate),
            static_cast<long long>(kHighestRate));
    return VLC_EGENERIC;
  }
  // Float and 16-bit samples as they come; anything else VLC converts to float for us.
  if (audio.i_format != VLC_CODEC_FL32 && audio.i_format != VLC_CODEC_S16N) audio.i_format = VLC_CODEC_FL32;
  aout_FormatPrepare(&audio);
  filter->fmt_in.i_codec = audio.i_format;
  filter->fmt_out.audio = audio;
  filter->fmt_out.i_codec = audio.i_format;

  auto* state = new (std::nothrow) FilterState;
  if (state == nullptr) return VLC_ENOMEM;
  filter->p_sys = reinterpret_cast<filter_sys_t*>(state);
  state->floats = audio.i_format == VLC_CODEC_FL32;
  state->channels = channels;

  const std::int64_t width = Within(filter, "effect-width", AskedSize(filter, "effect-width", kDefaultWidth), 1,
                                    kLargestSize.width);
  const std::int64_t height = Within(filter, "effect-height", AskedSize(filter, "effect-height", kDefaultHeight),
                                     1, kLargestSize.height);
  const std::int64_t fps =
      Within(filter, "vortiga-fps", var_InheritInteger(filter, "vortiga-fps"), kFewestFps, kMostFps);
  std::string backgroundName = InheritedString(filter, "vortiga-background");
  std::optional<Background> background = ParseBackground(backgroundName);
  if (!background) {
    background = kDefaultBackground;
    msg_Warn(filter, "unknown background '%s': %s", backgroundName.c_str(),
             std::string(BackgroundName(*background)).c_str());
    backgroundName = BackgroundName(*background);
  }

  const std::string path = ModulePath(filter);
  DrawFrameRoutine drawFrame = nullptr;
  try {
    state->module = LoadModule(path);
    drawFrame = state->module.queryModule()->drawFrame;
    msg_Dbg(filter, "drawing with the module %s", path.c_str());
  } catch (const std::exception& error) {
    msg_Err(filter, "%s; the pictures stay black", error.what());
  }

  try {
    state->log = std::make_unique<PictureLog>(InheritedString(filter, "vortiga-frame-log"));
    state->feed = MakeVisualFeed(rate, FrameRate{fps, 1}, FrameSize{std::int32_t(width), std::int32_t(height)},
                                 drawFrame, *background);
  } catch (const std::exception& error) {
    msg_Err(filter, "%s", error.what());
    Release(state);
    return VLC_EGENERIC;
  }

  video_format_t format;
  video_format_Init(&format, VLC_CODEC_RGB32);
  format.i_width = format.i_visible_width = unsigned(width);
  format.i_height = format.i_visible_height = unsigned(height);
  format.i_sar_num = format.i_sar_den = 1;
  format.i_frame_rate = unsigned(fps);
  format.i_frame_rate_base = 1;
  // 0x00RRGGBB words in the machine's order: the frame pipeline's own.
  format.i_rmask = 0x00ff0000;
  format.i_gmask = 0x0000ff00;
  format.i_bmask = 0x000000ff;
  state->vout = aout_filter_RequestVout(filter, nullptr, &format);
  if (state->vout == nullptr) {
    msg_Err(filter, "no video output for %lldx%lld pictures", static_cast<long long>(width),
            static_cast<long long>(height));
    Release(state);
    return VLC_EGENERIC;
  }

  const char* sampleName = state->floats ? "f32" : "s16";
  state->log->Opened("rate " + std::to_string(rate) + " channels " + std::to_string(channels) + " format " +
                     sampleName + " size " + std::to_string(width) + "x" + std::to_string(height) + " fps " +
                     std::to_string(fps) + " background " + backgroundName + " module " +
                     (drawFrame ? "ok" : "none"));
  msg_Dbg(filter, "%lldx%lld pictures at %lld a second from %lld Hz %s sound of %d channels",
          static_cast<long long>(width), static_cast<long long>(height), static_cast<long long>(fps),
          static_cast<long long>(rate), sampleName, channels);

  filter->pf_audio_filter = Filter;
  filter->pf_flush = Flush;
  filter->pf_audio_drain = Drain;
  return VLC_SUCCESS;
}

void Close(vlc_object_t* object) {
  auto* filter = reinterpret_cast<filter_t*>(object);
  FilterState* state = &StateOf(filter);
  aout_filter_RequestVout(filter, state->vout, nullptr);
  Release(state);
}

}  // namespace

#define BACKGROUND_TEXT N_("Background")
#define BACKGROUND_LONGTEXT N_("What becomes of the last picture before the next frame is drawn over it.")
#define MODULE_TEXT N_("Module file")
#define MODULE_LONGTEXT N_("The Vortiga module file to draw with; empty: the one installed beside this plug-in.")
#define FPS_TEXT N_("Frames per second")
#define FPS_LONGTEXT N_("How many pictures a second the visualization draws.")
#define LOG_TEXT N_("Frame log")
#define LOG_LONGTEXT \
  N_("A file to which a line is added for each picture drawn: its first sample, its date and its CRC-32.")

vlc_module_begin()
  set_shortname("Vortiga")
  set_description("Vortiga")
  set_help(N_("Vortiga's traces and rings over the sound, as the offline render draws them"))
  set_category(CAT_AUDIO)
  set_subcategory(SUBCAT_AUDIO_VISUAL)
  set_capability("visualization", 0)
  add_string("vortiga-background", DefaultBackgroundName(), BACKGROUND_TEXT, BACKGROUND_LONGTEXT, false)
    change_string_list(kBackgroundValues, kBackgroundTexts)
  add_loadfile("vortiga-module", "", MODULE_TEXT, MODULE_LONGTEXT, false)
  add_integer_with_range("vortiga-fps", kDefaultFps, kFewestFps, kMostFps, FPS_TEXT, FPS_LONGTEXT, false)
  add_savefile("vortiga-frame-log", "", LOG_TEXT, LOG_LONGTEXT, true)
  set_callbacks(Open, Close)
  add_shortcut("vortiga")
vlc_module_end()
