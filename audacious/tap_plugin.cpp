// SPDX-License-Identifier: GPL-2.0-or-later
// audacious: the sound tap (see tap_link.h). It changes nothing in the sound;
// it tells its listener every sample, every start, flush and end, and the
// output's delay whenever Audacious reads the time heard.
#include <libaudcore/i18n.h>
#include <libaudcore/plugin.h>

#include <mutex>

#include "audacious/tap_link.h"

namespace vortiga {

// Not in an unnamed namespace: the one object Audacious looks up must keep
// external linkage.
class Tap final : public TapPlugin {
 public:
  static constexpr PluginInfo info = {
      N_("Vortiga sound tap"), PACKAGE,
      N_("Hands the sound on its way to the output to the Vortiga visualization, unchanged.\n"
         "The visualization switches it on and off with itself."),
      nullptr, 0};

  Tap() : TapPlugin(info) {}

  void Listen(TapListener* listener) override {
    std::lock_guard lock(mutex_);
    listener_ = listener;
    if (listener_ && started_) listener_->Started(channels_, rate_);
  }

  void start(int& channels, int& rate) override {
    std::lock_guard lock(mutex_);
    started_ = true;
    channels_ = channels;
    rate_ = rate;
    if (listener_) listener_->Started(channels, rate);
  }

  Index<float>& process(Index<float>& data) override {
    std::lock_guard lock(mutex_);
    if (listener_ && data.len()) listener_->Samples(data.begin(), data.len());
    return data;
  }

  bool flush(bool) override {
    std::lock_guard lock(mutex_);
    if (listener_) listener_->Flushed();
    return true;
  }

  Index<float>& finish(Index<float>& data, bool) override {
    std::lock_guard lock(mutex_);
    if (listener_) {
      if (data.len()) listener_->Samples(data.begin(), data.len());
      listener_->Finished();
    }
    return data;
  }

  int adjust_delay(int delay) override {
    std::lock_guard lock(mutex_);
    if (listener_) listener_->Delay(delay);
    return delay;
  }

 private:
  std::mutex mutex_;
  TapListener* listener_ = nullptr;
  bool started_ = false;
  int channels_ = 0, rate_ = 0;
};

}  // namespace vortiga

// The one symbol Audacious looks up in the file.
[[gnu::visibility("default")]] vortiga::Tap aud_plugin_instance;
