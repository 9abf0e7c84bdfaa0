// SPDX-License-Identifier: GPL-2.0-or-later
#include "obs/audio_follow.h"

#include <util/platform.h>

#include <cstdlib>
#include <span>

namespace vortiga {

namespace {

// Follow, called repeatedly with the time, looks for the wanted source by name, at most every half
// second, and attaches Captured, which pushes each buffer into the timeline. Between calls only a
// weak reference is kept, so the source can go away; a non-null follow.weak means attached. The
// timeline is shared with OBS's audio thread and guarded by sound.lock, while AudioFollow has no
// lock of its own.
constexpr std::uint64_t kLookAgainNs = 500'000'000;
// OBS takes a stamp within this much of its clock as on its clock; further
// off it keeps its own adjustment, which we make the same way.
constexpr std::int64_t kStampSlackNs = 2'000'000'000;

void Captured(void* param, obs_source_t*, const audio_data* audio, bool muted) {
  auto& sound = *static_cast<Sound*>(param);
  const std::size_t frames = audio->frames;
  if (frames == 0) return;
  const std::int64_t now = std::int64_t(os_gettime_ns());
  std::lock_guard<std::mutex> hold(sound.lock);
  std::int64_t stamp = std::int64_t(audio->timestamp);
  // A stamp near the clock is used as it is. Otherwise an offset places the buffer at the present
  // and is kept while later sums stay within 2 s, preserving their spacing: stamp 0 at clock 10 s
  // lands at 10 s, and the next, 0.02 s, at 10.02 s.
  if (std::llabs(stamp - now) < kStampSlackNs) {
    sound.adjustNs = 0;
  } else if (sound.adjustNs == 0 || std::llabs(stamp + sound.adjustNs - now) >= kStampSlackNs) {
    sound.adjustNs = now - stamp;
  }
  stamp += sound.adjustNs;
  const auto* left = reinterpret_cast<const float*>(audio->data[0]);
  // Mono sound has no second plane, so the left one serves for both.
  const auto* right = audio->data[1] ? reinterpret_cast<const float*>(audio->data[1]) : left;
  // Muted sound is pushed as zeros of the same length, so the timeline keeps advancing.
  if (muted || !left) {
    if (sound.silence.size() < frames) sound.silence.resize(frames);
    const std::span<const float> quiet(sound.silence.data(), frames);
    PushBuffer(sound.timeline, stamp, quiet, quiet);
    return;
  }
  PushBuffer(sound.timeline, stamp, {left, frames}, {right, frames});
}

void Attach(AudioFollow& follow, Sound& sound, obs_source_t* source) {
  {
    std::lock_guard<std::mutex> hold(sound.lock);
    Forget(sound.timeline);
  }
  follow.weak = obs_source_get_weak_source(source);
  follow.attachedName = obs_source_get_name(source);
  follow.toldMissing = false;
  obs_source_add_audio_capture_callback(source, Captured, &sound);
  blog(LOG_INFO, "[vortiga] '%s' draws the sound of '%s'", follow.ownerName.c_str(), follow.attachedName.c_str());
}

}  // namespace

// The source comes back with a reference the caller must release; null when none is attached or it
// has been destroyed.
obs_source_t* ListenedSource(const AudioFollow& follow) {
  return follow.weak ? obs_weak_source_get_source(follow.weak) : nullptr;
}

void StopFollowing(AudioFollow& follow, Sound& sound) {
  if (!follow.weak) return;
  if (obs_source_t* source = obs_weak_source_get_source(follow.weak)) {
    // Once this returns the callback runs no more.
    obs_source_remove_audio_capture_callback(source, Captured, &sound);
    obs_source_release(source);
  }
  obs_weak_source_release(follow.weak);
  follow.weak = nullptr;
  follow.attachedName.clear();
  // Locked only after the removal: OBS holds its callback mutex while Captured waits for
  // sound.lock, so removing under this lock could deadlock.
  std::lock_guard<std::mutex> hold(sound.lock);
  Forget(sound.timeline);
}

void ChooseAudio(AudioFollow& follow, Sound& sound, const std::string& name) {
  if (name == follow.wanted) return;
  follow.wanted = name;
  if (follow.weak && follow.attachedName != name) StopFollowing(follow, sound);
  // Zero lets the next Follow look at once instead of waiting out the half second.
  follow.nextLookNs = 0;
  follow.toldMissing = false;
}

// Returns the new name when the attached source was renamed, otherwise an empty string.
std::string Follow(AudioFollow& follow, Sound& sound, std::uint64_t nowNs) {
  if (follow.weak) {
    obs_source_t* source = obs_weak_source_get_source(follow.weak);
    // A removed source can live on while others hold references, so the weak reference alone does
    // not tell.
    if (!source || obs_source_removed(source)) {
      blog(LOG_WARNING, "[vortiga] '%s': the audio source '%s' is gone; drawing silence",
           follow.ownerName.c_str(), follow.attachedName.c_str());
      obs_source_release(source);
      StopFollowing(follow, sound);
      follow.nextLookNs = nowNs + kLookAgainNs;
      follow.toldMissing = true;
      return "";
    }
    std::string renamed;
    const char* name = obs_source_get_name(source);
    if (name && follow.attachedName != name) {
      blog(LOG_INFO, "[vortiga] '%s': the audio source '%s' is now '%s'", follow.ownerName.c_str(),
           follow.attachedName.c_str(), name);
      follow.attachedName = name;
      follow.wanted = name;
      renamed = name;
    }
    obs_source_release(source);
    return renamed;
  }
  if (follow.wanted.empty() || nowNs < follow.nextLookNs) return "";
  follow.nextLookNs = nowNs + kLookAgainNs;
  obs_source_t* source = obs_get_source_by_name(follow.wanted.c_str());
  // The owner's own name is refused, so it cannot listen to itself.
  const bool usable = source && !obs_source_removed(source) &&
                      (obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) != 0 &&
                      follow.wanted != follow.ownerName;
  if (usable) {
    Attach(follow, sound, source);
  } else if (!follow.toldMissing) {
    blog(LOG_WARNING, "[vortiga] '%s': no audio source named '%s'; drawing silence", follow.ownerName.c_str(),
         follow.wanted.c_str());
    // Limits the warning to one per missing name, though the lookups go on.
    follow.toldMissing = true;
  }
  obs_source_release(source);
  return "";
}

}  // namespace vortiga
