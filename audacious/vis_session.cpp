// SPDX-License-Identifier: GPL-2.0-or-later
#include "audacious/vis_session.h"

#include <libaudcore/drct.h>
#include <libaudcore/plugins.h>
#include <libaudcore/runtime.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <span>

namespace vortiga {

namespace {

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What the frame costs this thread, apart from Audacious's other threads.
std::int64_t ThreadCpuTimeNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::string Setting(const char* name) { return std::string(aud_get_str(kVisSection, name)); }

std::string DumpPath() {
  const char* path = std::getenv("VORTIGA_FRAME_LOG");
  return path ? path : "";
}

// The tap's plug-in record, when its file is where Audacious looks and is ours.
TapPlugin* FindTap(PluginHandle* handle) {
  if (handle == nullptr) return nullptr;
  const auto* header = static_cast<const Plugin*>(aud_plugin_get_header(handle));
  // The type is tested before the downcasts because they are only valid on an effect plug-in's
  // record, and linkVersion can only be read once they are done. A tap with another link version
  // is refused just like a missing one.
  if (header == nullptr || header->type != PluginType::Effect) return nullptr;
  // The registry holds the address of the file's one plug-in object, a TapPlugin.
  auto* tap = const_cast<TapPlugin*>(static_cast<const TapPlugin*>(static_cast<const EffectPlugin*>(header)));
  return tap->linkVersion == kTapLinkVersion ? tap : nullptr;
}

}  // namespace

// Configure() runs first because it clears problem_; a tap failure set afterwards therefore stays
// and replaces any module problem. Without a tap the object still exists, but Tick() returns false
// every time.
VisSession::VisSession() : dump_(DumpPath()) {
  Configure();
  PluginHandle* handle = aud_plugin_lookup_basename(kTapBasename);
  if (handle != nullptr) aud_plugin_enable(handle, true);
  tap_ = FindTap(handle);
  if (tap_ == nullptr) {
    Fail(std::string("the sound tap ") + kTapBasename + ".so is missing from Audacious's Effect folder");
    return;
  }
  {
    std::lock_guard lock(mutex_);
    joining_ = true;  // a tap already running tells its start again: we join its song
  }
  // mutex_ must not be held here: a start reported from inside this call enters Started(), which
  // locks the same non-recursive mutex and would deadlock.
  tap_->Listen(this);
  std::lock_guard lock(mutex_);
  joining_ = false;
}

VisSession::~VisSession() {
  if (tap_ != nullptr) {
    // Detach first, so that the tap has let go of this listener before the members its calls use
    // are destroyed.
    tap_->Listen(nullptr);
    if (PluginHandle* handle = aud_plugin_lookup_basename(kTapBasename)) aud_plugin_enable(handle, false);
  }
  // The pipeline was built from the module's drawFrame, so it goes before the module that holds
  // that code is unloaded. Configure() keeps the same order.
  pipeline_.reset();
  UnloadModule(module_);
}

void VisSession::Fail(const std::string& problem) {
  problem_ = "Vortiga: " + problem;
  AUDERR("%s\n", problem_.c_str());
}

void VisSession::Configure() {
  const VisOptions options = ReadVisOptions(Setting("module"), Setting("background"), Setting("size"),
                                            aud_get_path(AudPath::PluginDir));
  pipeline_.reset();
  UnloadModule(module_);
  problem_.clear();
  // Loading, querying and building the pipeline succeed or fail together: an exception from any of
  // them drops both pipeline and module, so Picture() is null and Problem() has the text.
  try {
    module_ = LoadModule(options.module);
    pipeline_ = MakeFramePipeline(module_.queryModule()->drawFrame, options.size, options.background, kTickRate);
  } catch (const std::exception& e) {
    pipeline_.reset();
    UnloadModule(module_);
    Fail(e.what());
  }
}

bool VisSession::Tick() {
  if (!pipeline_ || tap_ == nullptr || !aud_drct_get_playing()) return false;
  // Asking the time makes Audacious ask the tap the delay (Delay() below)
  // under its own locks, so the two readings belong together.
  const int timeMs = aud_drct_get_time();
  const std::int64_t cpuFrom = ThreadCpuTimeNs();
  HostSnapshot snapshot;
  std::optional<std::int64_t> first;
  const char* restarted = nullptr;
  {
    // Taken only after aud_drct_get_time(), which leads back into Delay() and so needs this mutex
    // free. Everything wanted from the feed is copied out in this block, so drawing and logging
    // don't hold up the tap's calls. The restart mark is cleared as it is read and is logged once;
    // of two restarts between ticks, only the later is seen.
    std::lock_guard lock(mutex_);
    restarted = restarted_;
    restarted_ = nullptr;
    first = HeardFirst(feed_, timeMs);
    if (first && !MakeHeardSnapshot(feed_, *first, snapshot)) first.reset();
  }
  // Written before the frame test, so a restart is logged even on a tick that draws nothing.
  if (restarted) dump_.Mark(restarted);
  if (!first) return false;
  DrawNextFrame(*pipeline_, snapshot);
  // The CPU time is read before Frame() is entered: it covers the snapshot, the drawing and any
  // mark just written, but not the logging of this frame.
  dump_.Frame(frames_++, *first, pipeline_->size, pipeline_->pixels, SteadyNs(), ThreadCpuTimeNs() - cpuFrom);
  return true;
}

void VisSession::Clear() {
  // The size stays the same; the call is made for the black picture it leaves.
  if (pipeline_) ResizeFrames(*pipeline_, pipeline_->size);
}

void VisSession::Placed(int x, int y, int width, int height) {
  std::string place = "widget " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
                      std::to_string(height);
  // The widget reports its place on every paint; comparing with the last text keeps the log to
  // actual moves and resizes.
  if (place == placed_) return;
  placed_ = place;
  dump_.Mark(placed_);
}

void VisSession::Started(int channels, int rate) {
  std::lock_guard lock(mutex_);
  try {
    TapStarted(feed_, channels, rate);
  } catch (const std::invalid_argument&) {
    feed_ = TapFeed{};  // a rate the core does not take: nothing drawn for this song
  }
  // joining_ is true only while the constructor is inside Listen(), so a start reported then is
  // marked "join" and later ones "song". The mark is set even when the rate was refused.
  restarted_ = joining_ ? "join" : "song";
}

void VisSession::Flushed() {
  std::lock_guard lock(mutex_);
  TapFlushed(feed_);
  restarted_ = "seek";
}

void VisSession::Samples(const float* samples, int count) {
  std::lock_guard lock(mutex_);
  // count is the number of floats, not of frames, and must not be negative: the cast would turn it
  // into a huge length.
  TapSamples(feed_, std::span<const float>(samples, static_cast<std::size_t>(count)));
}

void VisSession::Finished() {
  std::lock_guard lock(mutex_);
  TapFinished(feed_);
}

void VisSession::Delay(int delayMs) {
  std::lock_guard lock(mutex_);
  TapDelay(feed_, delayMs);
}

}  // namespace vortiga
