// SPDX-License-Identifier: GPL-2.0-or-later
// Small sound files made on the spot with libsndfile, so no audio is
// committed: float WAV keeps every sample exact, 16-bit WAV is what most
// files hold.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// sample(frame, channel) gives each sample; returns the bytes of the file.
std::vector<std::uint8_t> MakeWav(int channels, int rate, std::int64_t frames,
                                  const std::function<double(std::int64_t, int)>& sample,
                                  bool float32 = true);

// Writes bytes to a fresh file in the test's temporary folder and returns its path.
std::string WriteTemporary(const std::string& name, const std::vector<std::uint8_t>& bytes);
