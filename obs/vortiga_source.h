// SPDX-License-Identifier: GPL-2.0-or-later
// obs: the "Vortiga" video source. It draws, with the module file loaded
// through QueryModule, the sound of another OBS source (source_settings.h
// lists its settings): at each video frame, whose time T is OBS's own
// (obs_get_video_frame_time), it shows the frame whose first sample is the
// one OBS plays at T + offset, that is the sample stamped T + offset minus
// the audio source's sync offset, since OBS plays every sample at its stamp
// plus that offset. So picture and sound leave OBS (the stream, the
// recording, the monitor) in step.
//
// A frame needs the 24 ms of sound after its first sample. Sound captured
// live reaches OBS about when it is heard, so those samples arrive after the
// picture is due: the source then draws the newest frame the samples make
// (late by that much) and the frame log says so. To be in step, delay the
// audio source (its Sync Offset in OBS's Advanced Audio Properties, 50 ms or
// more): the picture then shows what OBS plays, on time; or set this
// source's offset negative to let the picture trail the sound.
//
// Threads: the audio callback only copies samples in (audio_follow.h); the
// graphics thread makes and draws one frame per video frame however many
// scenes and views show the source, and uploads it as a texture
// (frame_texture.h); the settings change on OBS's UI thread. With no audio
// source, or the chosen one gone, every frame is the frame of silence; with
// a module that does not load, the frame stays black; both say why in OBS's
// log.
#pragma once

#include <obs-module.h>

namespace vortiga {

// The source type, registered by the module's load.
const obs_source_info& VortigaSourceInfo();

}  // namespace vortiga
