// SPDX-License-Identifier: GPL-2.0-or-later
// obs: the plug-in file OBS loads (vortiga.so), which registers the Vortiga
// source. Its data folder holds the texts of the properties dialog and the
// module file the source draws with by default.
#include <obs-module.h>

#include "obs/vortiga_source.h"

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("vortiga", "en-US")

MODULE_EXPORT const char* obs_module_description(void) {
  return "Vortiga: an audio visualization drawn from any OBS audio source";
}

bool obs_module_load(void) {
  obs_register_source(&vortiga::VortigaSourceInfo());
  blog(LOG_INFO, "[vortiga] version %s loaded", VORTIGA_VERSION);
  return true;
}
