// SPDX-License-Identifier: GPL-2.0-or-later
// obs: following the chosen audio source by its name. The source may not
// exist yet (a scene collection loads in any order), may be renamed (the
// choice follows it), removed (the picture goes silent, with a line in OBS's
// log) or come back under the name; so the graphics thread calls Follow
// every frame and it attaches, follows or lets go as the sources change.
//
// Samples reach the Sound from OBS's audio capture callback on whichever
// thread the source outputs its audio; a muted source delivers silence,
// since OBS plays none of it. The lock held there is held only to copy the
// buffer in.
#pragma once

#include <obs.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "obs/sound_timeline.h"

namespace vortiga {

// The samples, shared between the audio callback and the graphics thread.
struct Sound {
  std::mutex lock;
  SoundTimeline timeline;
  std::int64_t adjustNs = 0;  // for sources whose stamps are not on OBS's clock
  std::vector<float> silence;
};

struct AudioFollow {
  std::string wanted;              // the name chosen
  obs_weak_source_t* weak = nullptr;  // the source listened to, if any
  std::string attachedName;        // its name when last seen
  std::uint64_t nextLookNs = 0;    // when to look for a missing source again
  bool toldMissing = false;        // the log line for a missing source is written once
  std::string ownerName;           // the Vortiga source's own name, for the log
};

// Chooses another name: lets go of the source listened to if it is not it.
void ChooseAudio(AudioFollow& follow, Sound& sound, const std::string& name);

// Once a frame, on the graphics thread. Returns the new name when the source
// listened to was renamed, so the settings can follow it; else "".
std::string Follow(AudioFollow& follow, Sound& sound, std::uint64_t nowNs);

// The source listened to, with a reference the caller releases; or null.
obs_source_t* ListenedSource(const AudioFollow& follow);

// Lets go of the source (at the end, or when it is gone).
void StopFollowing(AudioFollow& follow, Sound& sound);

}  // namespace vortiga
