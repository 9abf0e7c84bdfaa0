// SPDX-License-Identifier: GPL-2.0-or-later
#include "obs/source_settings.h"

#include <obs-module.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "core/frame_limits.h"

namespace vortiga {

namespace {

// Converts between OBS's stored settings and a plain record, and builds the dialog that edits
// them. The limits here serve both ReadSettings and MakeProperties, so the dialog offers the same
// range that reading enforces. The keys written as text in ReadSettings, WriteDefaults and
// MakeProperties must stay alike, or a control would edit a value that is not read.
constexpr std::int32_t kLeastSide = 2, kMostWidth = kLargestSize.width, kMostHeight = kLargestSize.height;
constexpr std::int64_t kMostOffsetMs = 5000;


// Clamps while the value is still 64 bits wide, so a huge stored number ends at `most` instead of
// wrapping when narrowed; 0 becomes 2.
std::int32_t Side(obs_data_t* data, const char* key, std::int32_t most) {
  return std::int32_t(std::clamp<long long>(obs_data_get_int(data, key), kLeastSide, most));
}

// What AddAudioSource needs, passed through obs_enum_sources as a plain pointer. The names are
// borrowed and must outlive the enumeration; sawChosen is its answer to MakeProperties.
struct AudioList {
  obs_property_t* list;
  const char* ownName;
  bool sawChosen;
  const char* chosen;
};

// Returns true for skipped sources too, because false would end the enumeration and drop the
// sources after it.
bool AddAudioSource(void* param, obs_source_t* source) {
  auto* list = static_cast<AudioList*>(param);
  const char* name = obs_source_get_name(source);
  if ((obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) == 0 || !name || obs_source_removed(source)) {
    return true;
  }
  if (list->ownName && std::string_view(name) == list->ownName) return true;
  obs_property_list_add_string(list->list, name, name);
  if (list->chosen && std::string_view(name) == list->chosen) list->sawChosen = true;
  return true;
}

}  // namespace

SourceSettings ReadSettings(obs_data_t* data) {
  SourceSettings settings;
  settings.audioSource = obs_data_get_string(data, kAudioSourceKey);
  settings.width = Side(data, "width", kMostWidth);
  settings.height = Side(data, "height", kMostHeight);
  settings.background = ParseBackground(obs_data_get_string(data, "background")).value_or(kDefaultBackground);
  settings.transparent = obs_data_get_bool(data, "transparent");
  // Stored values can lie outside the slider's range: 9000 becomes 5000, -9000 becomes -5000.
  settings.offsetMs = std::clamp<long long>(obs_data_get_int(data, "offset_ms"), -kMostOffsetMs, kMostOffsetMs);
  settings.modulePath = obs_data_get_string(data, "module");
  return settings;
}

void WriteDefaults(obs_data_t* data) {
  obs_video_info video{};
  const bool haveVideo = obs_get_video_info(&video);
  obs_data_set_default_string(data, kAudioSourceKey, "");
  // Without video settings from OBS the frame defaults to 1280x720.
  obs_data_set_default_int(data, "width", haveVideo ? video.base_width : 1280);
  obs_data_set_default_int(data, "height", haveVideo ? video.base_height : 720);
  obs_data_set_default_string(data, "background", std::string(BackgroundName(kDefaultBackground)).c_str());
  obs_data_set_default_bool(data, "transparent", false);
  obs_data_set_default_int(data, "offset_ms", 0);
  // obs_module_file returns allocated memory, or null when the file is not there; the path is
  // freed only after the default is set from it.
  char* installed = obs_module_file("Vortiga.so");
  obs_data_set_default_string(data, "module", installed ? installed : "");
  bfree(installed);
}

obs_properties_t* MakeProperties(const char* ownName, const char* chosenAudio) {
  obs_properties_t* props = obs_properties_create();
  obs_property_t* audio = obs_properties_add_list(props, kAudioSourceKey, obs_module_text("AudioSource"),
                                                  OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
  obs_property_list_add_string(audio, obs_module_text("AudioSource.None"), "");
  AudioList list{audio, ownName, false, chosenAudio};
  obs_enum_sources(AddAudioSource, &list);
  // A chosen name that the enumeration did not list gets an entry of its own. The label carries
  // the extra text, while the value stays the plain name, so saving the dialog keeps the choice
  // intact.
  if (chosenAudio && *chosenAudio && !list.sawChosen) {
    const std::string label = std::string(chosenAudio) + " " + obs_module_text("AudioSource.Missing");
    obs_property_list_add_string(audio, label.c_str(), chosenAudio);
  }
  obs_properties_add_int(props, "width", obs_module_text("Width"), kLeastSide, kMostWidth, 1);
  obs_properties_add_int(props, "height", obs_module_text("Height"), kLeastSide, kMostHeight, 1);
  obs_property_t* background = obs_properties_add_list(props, "background", obs_module_text("Background"),
                                                       OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
  // The name is both the stored value and the end of the text key: "fade" is stored and labelled
  // by "Background.fade".
  for (const auto& entry : kBackgrounds) {
    const std::string name(entry.name);
    obs_property_list_add_string(background, obs_module_text(("Background." + name).c_str()), name.c_str());
  }
  obs_properties_add_bool(props, "transparent", obs_module_text("Transparent"));
  obs_property_t* offset = obs_properties_add_int_slider(props, "offset_ms", obs_module_text("Offset"),
                                                         -int(kMostOffsetMs), int(kMostOffsetMs), 1);
  obs_property_int_set_suffix(offset, " ms");
  obs_properties_add_path(props, "module", obs_module_text("Module"), OBS_PATH_FILE,
                          "Module (*.so);;All files (*)", nullptr);
  return props;
}

}  // namespace vortiga
