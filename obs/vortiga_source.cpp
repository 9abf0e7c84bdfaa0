// SPDX-License-Identifier: GPL-2.0-or-later
#include "obs/vortiga_source.h"

#include <util/platform.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <string>

#include "host/platform/module_loader.h"
#include "core/frame_pipeline.h"
#include "obs/audio_follow.h"
#include "obs/frame_log.h"
#include "obs/frame_texture.h"
#include "obs/source_settings.h"
#include "obs/sound_timeline.h"

namespace vortiga {

namespace {

// Implements the OBS source that draws a picture from another source's sound. Settings arrive
// through Create and Update, and Apply turns them into a loaded module and a pipeline. On each
// tick the audio source is followed by name; on each new video time Render has MakeFrame choose a
// snapshot and draw it into the pipeline's pixels, then uploads and draws the texture. frameLock
// guards settings, module and pipeline, sound.lock guards the samples, and no function here holds
// both at once.
constexpr std::int64_t kMillisecondNs = 1'000'000;

// One instance of the source, made by Create and deleted by Destroy. The rate and fps given here
// stand when OBS reports none.
struct VortigaSource {
  obs_source_t* self = nullptr;
  std::int64_t rate = 48000;
  FrameRate fps{30, 1};
  HostSnapshot silence{};

  Sound sound;          // the audio callback's, under sound.lock
  AudioFollow follow;   // the graphics thread's

  // The settings and what they load, between the UI and graphics threads.
  std::mutex frameLock;
  SourceSettings settings;
  bool moduleLoaded = false;
  LoadedModule module{};
  // The path last tried, kept even when loading failed, so other settings changes do not load the
  // same bad file again.
  std::string modulePath;
  FramePipeline pipeline;
  // Set by Apply and MakeFrame when the pixels are new, cleared by Render once they are uploaded.
  bool pixelsChanged = true;
  // Atomic because Width and Height read them without frameLock.
  std::atomic<std::uint32_t> width{0}, height{0};

  // The graphics thread's.
  FrameTexture texture;
  // The video time last handled, so a source shown in several places advances once per video
  // frame.
  std::uint64_t lastVideoNs = 0;
  std::uint64_t lastTickNs = 0;
  bool renderedSinceTick = false;
};

const char* Name(void*) { return obs_module_text("Vortiga"); }

// The pipeline can still hold this module's draw routine afterwards, so the caller must replace or
// discard the pipeline before another frame is drawn.
void LetGoOfModule(VortigaSource& source) {
  if (source.moduleLoaded) UnloadModule(source.module);
  source.moduleLoaded = false;
  source.module = {};
}

// Under frameLock: the module, size and background the settings name.
void Apply(VortigaSource& source, const SourceSettings& next) {
  // Kept because the comparisons below need the old size and background after the settings are
  // overwritten.
  const SourceSettings before = source.settings;
  source.settings = next;
  const bool moduleChanged = next.modulePath != source.modulePath;
  if (moduleChanged) {
    LetGoOfModule(source);
    source.modulePath = next.modulePath;
    if (next.modulePath.empty()) {
      blog(LOG_ERROR, "[vortiga] '%s': no module file is set and none is installed; the frame stays black",
           obs_source_get_name(source.self));
    } else {
      try {
        source.module = LoadModule(next.modulePath);
        source.moduleLoaded = true;
      } catch (const std::exception& error) {
        blog(LOG_ERROR, "[vortiga] '%s': %s; the frame stays black", obs_source_get_name(source.self),
             error.what());
      }
    }
  }
  const bool sizeChanged = next.width != before.width || next.height != before.height;
  // A change of offset, audio source or transparency alone keeps the pipeline and its picture.
  // Empty pixels mean that no pipeline was made yet, as on the first call from Create.
  if (moduleChanged || sizeChanged || next.background != before.background || source.pipeline.pixels.empty()) {
    // With no module the routine is null, and MakeFrame then leaves the pixels as they were made.
    const DrawFrameRoutine draw = source.moduleLoaded ? source.module.queryModule()->drawFrame : nullptr;
    try {
      source.pipeline = MakeFramePipeline(draw, FrameSize{next.width, next.height}, next.background, source.fps);
    } catch (const std::bad_alloc&) {
      blog(LOG_ERROR, "[vortiga] '%s': no memory for a %dx%d frame", obs_source_get_name(source.self),
           int(next.width), int(next.height));
      // A 2x2 frame takes the place of one that does not fit in memory, so the source still has a
      // pipeline.
      source.pipeline = MakeFramePipeline(draw, FrameSize{2, 2}, next.background, source.fps);
    }
    source.pixelsChanged = true;
  }
  // Taken from the pipeline and not the settings, so after the fallback OBS is told 2x2, the size
  // really drawn.
  source.width = std::uint32_t(source.pipeline.size.width);
  source.height = std::uint32_t(source.pipeline.size.height);
}

// Returns null when the timeline or the silent snapshot cannot be made, for instance at an
// unsupported sample rate. Nothing is followed, loaded or uploaded by then, so deleting the record
// is enough.
void* Create(obs_data_t* data, obs_source_t* self) {
  auto* source = new VortigaSource;
  source->self = self;
  obs_audio_info audio{};
  if (obs_get_audio_info(&audio)) source->rate = std::int64_t(audio.samples_per_sec);
  obs_video_info video{};
  // A zero in either part of the frame rate would make no usable fraction, so the default 30/1
  // stays.
  if (obs_get_video_info(&video) && video.fps_num > 0 && video.fps_den > 0) {
    source->fps = FrameRate{std::int64_t(video.fps_num), std::int64_t(video.fps_den)};
  }
  try {
    source->sound.timeline = MakeSoundTimeline(source->rate, source->fps);
    source->silence = SilentSnapshot(source->rate);
  } catch (const std::exception& error) {
    blog(LOG_ERROR, "[vortiga] OBS's sample rate %lld is not one Vortiga takes: %s",
         static_cast<long long>(source->rate), error.what());
    delete source;
    return nullptr;
  }
  source->follow.ownerName = obs_source_get_name(self);
  std::lock_guard<std::mutex> hold(source->frameLock);
  Apply(*source, ReadSettings(data));
  return source;
}

void Destroy(void* data) {
  auto* source = static_cast<VortigaSource*>(data);
  // The audio source is let go first, since its callback writes into `sound`, which the delete
  // below destroys.
  StopFollowing(source->follow, source->sound);
  // Textures may only be destroyed inside the graphics context, and this call can come from
  // another thread.
  obs_enter_graphics();
  DestroyFrameTexture(source->texture);
  obs_leave_graphics();
  LetGoOfModule(*source);
  delete source;
}

void Update(void* data, obs_data_t* settings) {
  auto* source = static_cast<VortigaSource*>(data);
  const SourceSettings next = ReadSettings(settings);
  // Held through Apply, so the graphics thread never draws with a half-changed module or pipeline;
  // it waits while a module loads.
  std::lock_guard<std::mutex> hold(source->frameLock);
  Apply(*source, next);
}

void Defaults(obs_data_t* settings) { WriteDefaults(settings); }

obs_properties_t* Properties(void* data) {
  auto* source = static_cast<VortigaSource*>(data);
  // OBS can ask for the properties of a source type with no instance; the list then has no own
  // name to leave out and no choice to keep.
  if (!source) return MakeProperties(nullptr, nullptr);
  std::string chosen;
  {
    std::lock_guard<std::mutex> hold(source->frameLock);
    chosen = source->settings.audioSource;
  }
  return MakeProperties(obs_source_get_name(source->self), chosen.c_str());
}

std::uint32_t Width(void* data) { return static_cast<VortigaSource*>(data)->width; }
std::uint32_t Height(void* data) { return static_cast<VortigaSource*>(data)->height; }

void Tick(void* data, float) {
  auto* source = static_cast<VortigaSource*>(data);
  std::string wanted;
  {
    std::lock_guard<std::mutex> hold(source->frameLock);
    wanted = source->settings.audioSource;
  }
  source->follow.ownerName = obs_source_get_name(source->self);
  ChooseAudio(source->follow, source->sound, wanted);
  // A rename is written to the stored settings, so it is saved, and to the copy below; otherwise
  // the next tick would ask for the old name again.
  const std::string renamed = Follow(source->follow, source->sound, os_gettime_ns());
  if (!renamed.empty()) {
    obs_data_t* settings = obs_source_get_settings(source->self);
    obs_data_set_string(settings, kAudioSourceKey, renamed.c_str());
    // obs_source_get_settings adds a reference, which must be given back.
    obs_data_release(settings);
    std::lock_guard<std::mutex> hold(source->frameLock);
    source->settings.audioSource = renamed;
  }
  // Render sets the flag and each tick clears it, so it is false here when nothing was drawn since
  // the previous tick.
  if (!source->renderedSinceTick) {
    // Nothing shows the source: let go of the samples, which would pile up.
    std::lock_guard<std::mutex> hold(source->sound.lock);
    LetGoOfOld(source->sound.timeline);
  }
  source->renderedSinceTick = false;
}

// The frame for video time `videoNs`, drawn into the pipeline's pixels.
void MakeFrame(VortigaSource& source, std::uint64_t videoNs) {
  // Each lock is taken in turn and released before the next, so the audio callback never waits for
  // drawing.
  std::int64_t syncNs = 0;
  if (obs_source_t* audio = ListenedSource(source.follow)) {
    syncNs = obs_source_get_sync_offset(audio);
    obs_source_release(audio);
  }
  std::int64_t offsetNs = 0;
  {
    std::lock_guard<std::mutex> hold(source.frameLock);
    offsetNs = source.settings.offsetMs * kMillisecondNs;
  }
  HostSnapshot snapshot;
  std::int64_t first = -1, firstNs = 0;
  bool late = false;
  {
    std::lock_guard<std::mutex> hold(source.sound.lock);
    SoundTimeline& timeline = source.sound.timeline;
    if (timeline.started) {
      // A sample is played at its stamp plus the sync offset, so that offset is subtracted to find
      // the stamp. With video time 1000 ms, picture offset 200 and sync 50, the sample stamped
      // 1150 is wanted; it is played at 1200, which is what firstNs reports.
      const std::int64_t wanted = SampleAt(timeline, std::int64_t(videoNs) + offsetNs - syncNs);
      const auto made = NextFrame(timeline, wanted, snapshot);
      if (!made) return;  // nothing newer: the picture stays
      first = *made;
      late = first != wanted;
      firstNs = TimeOfSample(timeline, first) + syncNs;
    } else {
      // With no timeline, silence is drawn for every new video time, so the picture keeps moving
      // on; `first` stays -1.
      snapshot = source.silence;
    }
  }
  std::lock_guard<std::mutex> hold(source.frameLock);
  // Checked under the lock, as Apply may have swapped the pipeline since the snapshot was made.
  if (!source.pipeline.drawFrame) return;
  DrawNextFrame(source.pipeline, snapshot);
  source.pixelsChanged = true;
  if (FrameLogWanted()) {
    LogFrame({obs_source_get_name(source.self), std::int64_t(videoNs), first, firstNs, late,
              source.pipeline.size.width, source.pipeline.size.height, &snapshot});
  }
}

void Render(void* data, gs_effect_t*) {
  auto* source = static_cast<VortigaSource*>(data);
  source->renderedSinceTick = true;
  const std::uint64_t videoNs = obs_get_video_frame_time();
  // A second render at the same video time draws the same texture again without asking for another
  // frame.
  if (videoNs != source->lastVideoNs) {
    source->lastVideoNs = videoNs;
    MakeFrame(*source, videoNs);
  }
  {
    std::lock_guard<std::mutex> hold(source->frameLock);
    // Switching transparency makes no new pixels, but the alpha bytes differ, so the same pixels
    // are uploaded again.
    if (source->pixelsChanged || source->texture.withAlpha != source->settings.transparent) {
      const FrameSize size = source->pipeline.size;
      Upload(source->texture, source->pipeline.pixels, std::uint32_t(size.width), std::uint32_t(size.height),
             source->settings.transparent);
      source->pixelsChanged = false;
    }
  }
  // Needs no lock: the texture is touched only in the graphics context.
  DrawFrameTexture(source->texture);
}

obs_source_info MakeInfo() {
  obs_source_info info{};
  info.id = "vortiga_source";
  info.type = OBS_SOURCE_TYPE_INPUT;
  // Custom draw means OBS starts no effect around Render, which leaves DrawFrameTexture free to
  // run its own. Without the audio flag, sources of this type stay out of the list AddAudioSource
  // builds.
  info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
  info.get_name = Name;
  info.create = Create;
  info.destroy = Destroy;
  info.update = Update;
  info.get_defaults = Defaults;
  info.get_properties = Properties;
  info.get_width = Width;
  info.get_height = Height;
  info.video_tick = Tick;
  info.video_render = Render;
  info.icon_type = OBS_ICON_TYPE_AUDIO_OUTPUT;
  return info;
}

}  // namespace

// The record is built on the first call and lasts as long as the process, so the reference stays
// valid after registration.
const obs_source_info& VortigaSourceInfo() {
  static const obs_source_info info = MakeInfo();
  return info;
}

}  // namespace vortiga
