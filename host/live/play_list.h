// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: the files `vortiga play` plays, in order. Portable.
//
// A file named on the command line is played whatever it is called (and
// fails, when its turn comes, exactly as `render` would fail on it); a folder
// gives the sound files inside it and its subfolders, by the extensions sound
// files carry, in the order of their paths, so an album's tracks numbered
// 01, 02, ... play in order and its cover picture is passed over.
#pragma once

#include <string>
#include <vector>

namespace vortiga {

// Throws HostError for a folder with no sound file in it.
std::vector<std::string> ExpandPlayList(const std::vector<std::string>& arguments);

// Whether a folder's entry is taken for a sound file, by its extension.
bool LooksLikeSound(const std::string& path);

}  // namespace vortiga
