// SPDX-License-Identifier: GPL-2.0-or-later
// host/audio: the decoders' own lines kept off the terminal. libsndfile
// decodes MP3 through libmpg123, which prints its notes and warnings ("Note:
// Illegal Audio-MPEG-Header", "Warning: Xing stream size off") straight to
// stderr, beside the tool's one line; libavformat logs through av_log. Every
// host that decodes through this folder (the render, the live player) shows
// only its own lines: what a decoder could not read is told as a refusal or
// a truncation, in the tool's words. Asked (`-v`), the decoders speak
// again, for whoever wants to know what exactly they disliked.
#pragma once

namespace vortiga {

// Quiets the decoders for the rest of the process, unless they were let
// speak. Idempotent and cheap; called before every opening.
void QuietDecoders();

// For the rest of the process the decoders' lines go to stderr again, as
// each writes them, beside the tool's own (`-v`): QuietDecoders quiets
// nothing from now on. Call it before the first opening.
void LetDecodersSpeak();

}  // namespace vortiga
