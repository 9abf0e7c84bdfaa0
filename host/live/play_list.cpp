// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/play_list.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "host/host_error.h"

namespace vortiga {

namespace {

// Lower case with the dot, as LooksLikeSound compares them. The size must match the list: a spare
// slot would be an empty string, which equals the extension of a file without one.
constexpr std::array<std::string_view, 24> kSoundExtensions = {
    ".wav",  ".wave", ".flac", ".ogg", ".oga", ".opus", ".mp3", ".mp2", ".m4a", ".aac", ".wma",  ".aif",
    ".aiff", ".aifc", ".au",   ".snd", ".caf", ".w64",  ".wv",  ".ape", ".mka", ".mpc", ".alac", ".spx"};

}  // namespace

bool LooksLikeSound(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // Lowered so that Track.FLAC matches .flac; through unsigned char, since tolower is undefined
  // for most negative values.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return std::find(kSoundExtensions.begin(), kSoundExtensions.end(), extension) != kSoundExtensions.end();
}

std::vector<std::string> ExpandPlayList(const std::vector<std::string>& arguments) {
  std::vector<std::string> list;
  for (const std::string& argument : arguments) {
    std::error_code error;
    // A path that cannot be examined counts as no folder and stays in the list.
    if (!std::filesystem::is_directory(argument, error)) {
      list.push_back(argument);
      continue;
    }
    std::vector<std::string> found;
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    // Each increment resets the error, so an entry whose type cannot be read is passed over, while
    // a failed step ends the walk.
    for (auto it = std::filesystem::recursive_directory_iterator(argument, options, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_regular_file(error) && LooksLikeSound(it->path().string())) {
        found.push_back(it->path().string());
      }
    }
    if (error) throw HostError("cannot read the folder '" + argument + "': " + error.message());
    if (found.empty()) throw HostError("the folder '" + argument + "' holds no sound files");
    // Sorted per folder, since the walk's order is unspecified; the arguments keep theirs. Text
    // order puts 10.wav before 2.wav.
    std::sort(found.begin(), found.end());
    list.insert(list.end(), found.begin(), found.end());
  }
  return list;
}

}  // namespace vortiga
