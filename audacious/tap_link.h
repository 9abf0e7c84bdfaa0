// SPDX-License-Identifier: GPL-2.0-or-later
// audacious: how the visualization plug-in (vortiga.so) hears every sample.
// Audacious loads each plug-in file on its own (RTLD_LOCAL) and each file
// holds one plug-in, so the sound tap is a second file, an effect plug-in
// (vortiga-tap.so, in Audacious's Effect folder), that passes the sound on
// untouched. The visualization finds it by its file's basename, switches it
// on and off with itself, and talks to it only through the virtual functions
// below, which need no symbol of one file to be visible to the other.
//
// The tap calls its listener from Audacious's playback thread (samples,
// start, finish), from whichever thread seeks (flush), and from whichever
// thread reads the time heard (delay), each time with Audacious's output and
// effect locks held: a listener must not call back into Audacious from
// these, and must take its own lock.
#pragma once

#include <libaudcore/plugin.h>

namespace vortiga {

inline constexpr const char* kTapBasename = "vortiga-tap";
inline constexpr int kTapLinkVersion = 1;

class TapListener {
 public:
  // A song starts, or the effects start anew mid-song.
  virtual void Started(int channels, int rate) = 0;
  // A seek: the samples that follow begin elsewhere.
  virtual void Flushed() = 0;
  // Interleaved samples, in order, as they go on to the output.
  virtual void Samples(const float* samples, int count) = 0;
  // The song's sound is over.
  virtual void Finished() = 0;
  // The output's delay in milliseconds, asked while Audacious reads the time.
  virtual void Delay(int delayMs) = 0;

 protected:
  ~TapListener() = default;
};

// The tap's plug-in record. Effects with the highest order run last, so the
// tap hears what goes to the output after every other effect.
class TapPlugin : public EffectPlugin {
 public:
  constexpr explicit TapPlugin(PluginInfo about) : EffectPlugin(about, 9, true) {}
  const int linkVersion = kTapLinkVersion;
  // Null stops the calls; returns once no call to the old listener is under way.
  virtual void Listen(TapListener* listener) = 0;
};

}  // namespace vortiga
