// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/quiet_decoders.h"

#include <mpg123.h>

#include <atomic>

extern "C" {
#include <libavutil/log.h>
}

#include "host/platform/symbols.h"

namespace vortiga {

namespace {

std::atomic<bool> speaking{false};

}  // namespace

void QuietDecoders() {
  if (!speaking) av_log_set_level(AV_LOG_QUIET);
}

void LetDecodersSpeak() {
  speaking = true;
  av_log_set_level(AV_LOG_INFO);  // libavutil's own default
}

}  // namespace vortiga

// libsndfile offers no way to pass libmpg123 its MPG123_QUIET flag, so the
// handle it asks for is made here, by libmpg123's own routine, and quieted
// (unless the decoders were let speak) before libsndfile sees it. The
// executable's definition comes first in the lookup of every library's
// calls, so libsndfile's call lands here.
extern "C" __attribute__((visibility("default"))) mpg123_handle* mpg123_new(const char* decoder, int* error) {
  using New = mpg123_handle* (*)(const char*, int*);
  using Param = int (*)(mpg123_handle*, mpg123_parms, long, double);
  static const auto realNew = reinterpret_cast<New>(vortiga::NextDefinition("mpg123_new"));
  static const auto param = reinterpret_cast<Param>(vortiga::NextDefinition("mpg123_param2"));
  if (realNew == nullptr) {
    if (error != nullptr) *error = MPG123_ERR;
    return nullptr;
  }
  mpg123_handle* handle = realNew(decoder, error);
  if (handle != nullptr && param != nullptr && !vortiga::speaking) {
    param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  }
  return handle;
}
