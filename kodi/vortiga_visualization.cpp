// SPDX-License-Identifier: GPL-2.0-or-later
#include "kodi/vortiga_visualization.h"

#include <algorithm>
#include <exception>
#include <span>
#include <string_view>

#include "core/background.h"
#include "core/frame_limits.h"
#include "host/platform/library_folder.h"

namespace vortiga {

namespace {

// Start builds the stream, clock, pipeline and quad; AudioData then feeds the stream while Render
// picks a frame, draws it and puts it on the screen, until Stop takes them down. lock_ guards
// stream_, clock_ and channels_, which the audio thread uses too; Render uses the pipeline and the
// quad outside it. started_ is set last in Start and cleared first in Stop, so Render can count on
// the rest being there while it is true.
std::string DefaultModuleFile() {
  static const int anchor = 0;  // an address inside this add-on's library
  const std::string folder = FolderOfLibraryHolding(&anchor);
  return folder.empty() ? std::string("Vortiga.so") : folder + "/Vortiga.so";
}

}  // namespace

VortigaVisualization::VortigaVisualization() {
  // A path without an open file means the variable was set but opening failed; Fail's line in the
  // dump would go nowhere.
  if (!dump_.Path().empty() && !dump_.On()) {
    kodi::Log(ADDON_LOG_ERROR, "Vortiga: cannot write the frame log '%s'", dump_.Path().c_str());
  }
}

VortigaVisualization::~VortigaVisualization() {
  if (module_) UnloadModule(*module_);
}

void VortigaVisualization::Fail(const std::string& text) {
  kodi::Log(ADDON_LOG_ERROR, "Vortiga: %s", text.c_str());
  dump_.Error(text);
}

// Keeps the loaded module while the setting names the same path. For another path the old module
// is unloaded first, so a failed load leaves none, and the next Start tries again.
bool VortigaVisualization::LoadModuleOnce() {
  std::string path = kodi::addon::GetSettingString("module");
  if (path.empty()) path = DefaultModuleFile();
  if (module_ && path == modulePath_) return true;
  if (module_) {
    UnloadModule(*module_);
    module_.reset();
  }
  try {
    module_ = LoadModule(path);
    modulePath_ = path;
    kodi::Log(ADDON_LOG_INFO, "Vortiga: drawing with the module %s", path.c_str());
    return true;
  } catch (const std::exception& error) {
    Fail(error.what());
    return false;
  }
}

bool VortigaVisualization::Start(int channels, int samplesPerSec, int, const std::string&) {
  // Ends a session still running, which also drops the pipeline holding the module's drawFrame
  // before LoadModuleOnce may unload that module.
  Stop();
  if (channels < 1) {
    Fail("Kodi opened the sound with " + std::to_string(channels) + " channels");
    return false;
  }
  const std::string backgroundName = kodi::addon::GetSettingString("background", std::string(BackgroundName(kDefaultBackground)));
  const auto background = ParseBackground(backgroundName);
  if (!background) {
    Fail("the background '" + backgroundName + "' is none of clear, fade and keep");
    return false;
  }
  if (!LoadModuleOnce()) return false;

  std::string error;
  if (!quad_.Create(kodi::addon::GetAddonPath("resources/shaders/" GL_TYPE_STRING), error)) {
    Fail(error);
    return false;
  }
  const FrameSize area{Width(), Height()};
  const int width = kodi::addon::GetSettingInt("width", 0), height = kodi::addon::GetSettingInt("height", 0);
  std::optional<FrameSize> fixed;
  // Both must be positive: 1280 by 0 follows the area just as 0 by 0 does.
  if (width > 0 && height > 0) fixed = FrameSize{width, height};
  FrameSize size = ChooseFrameSize(fixed, area, kLargestSize);
  if (size.width <= 0 || size.height <= 0) size = {1, 1};

  try {
    std::lock_guard hold(lock_);
    // AudioData accepts sound once stream_ is set, so the clock and channel count change under the
    // same lock.
    stream_ = MakeFrameStream(samplesPerSec, kKodiFrameRate);
    clock_ = MakeHeardClock(samplesPerSec);
    channels_ = channels;
    pipeline_ = MakeFramePipeline(module_->queryModule()->drawFrame, size, *background, kKodiFrameRate);
  } catch (const std::exception& failure) {
    quad_.Destroy();
    Fail(std::string("cannot start at ") + std::to_string(samplesPerSec) + " Hz: " + failure.what());
    return false;
  }
  frames_ = renders_ = 0;
  // Without this, a new session whose first frame starts at the sample last shown would skip it.
  shownFirst_.reset();
  dump_.Started(samplesPerSec, channels);
  kodi::Log(ADDON_LOG_INFO, "Vortiga: %d Hz, %d channels, frames of %dx%d in an area of %dx%d, background %s",
            samplesPerSec, channels, size.width, size.height, area.width, area.height, backgroundName.c_str());
  started_ = true;
  return true;
}

void VortigaVisualization::Stop() {
  if (!started_) return;
  started_ = false;
  quad_.Destroy();
  std::lock_guard hold(lock_);
  // With no stream, an AudioData call that comes after this returns at once.
  stream_.reset();
  pipeline_.reset();
}

void VortigaVisualization::AudioData(const float* audioData, size_t audioDataLength) {
  std::lock_guard hold(lock_);
  if (!stream_ || audioData == nullptr) return;
  const std::span<const float> samples(audioData, audioDataLength);
  // Read before the push, while the held end is still this buffer's first index: with 4800 samples
  // held it is 4800, not the end after the push.
  const std::int64_t index = HeldEnd(*stream_);
  BufferArrived(clock_, index, NowNs());
  PushInterleaved(*stream_, samples, channels_);
  dump_.Audio(index, samples, channels_);
}

void VortigaVisualization::Render() {
  if (!started_) return;
  ++renders_;
  const std::int64_t startNs = NowNs();
  HostSnapshot snapshot;
  std::optional<std::int64_t> drawn;
  {
    // The lock covers only choosing the frame and making its snapshot; drawing and upload run
    // outside it, so the audio thread does not wait for them.
    std::lock_guard hold(lock_);
    // The time is read again under the lock, as a buffer may have arrived while this thread waited
    // for it.
    const auto first = FrameFirstAt(clock_, NowNs(), NewestFrameFirst(*stream_));
    if (first && first != shownFirst_ && MakeSnapshotAt(*stream_, *first, snapshot)) {
      drawn = first;
    }
  }
  if (drawn) {
    DrawNextFrame(*pipeline_, snapshot);
    quad_.Upload(*pipeline_);
    // The digest is the dump's own cost, taken after the frame's time.
    if (dump_.On()) dump_.Frame(frames_, *drawn, *pipeline_, (NowNs() - startNs) / 1000, renders_);
    ++frames_;
    shownFirst_ = drawn;
  }
  const FrameSize area{Width(), Height()};
  // Runs on every Render: without a new frame the last texture is drawn again, and before the
  // first upload the area is just cleared.
  quad_.Draw(FitFrame(pipeline_->size, area), area);
}

ADDON_STATUS VortigaVisualization::SetSetting(const std::string&, const kodi::addon::CSettingValue&) {
  // Every setting is read again at the next Start.
  return ADDON_STATUS_OK;
}

}  // namespace vortiga

ADDONCREATOR(vortiga::VortigaVisualization)
