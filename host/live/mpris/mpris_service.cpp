// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/mpris/mpris_service.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "host/live/live_keys.h"

namespace vortiga {

namespace {

// Puts the live feed on the session bus as an MPRIS player, through sd-bus. One object carries two
// interfaces, each a table of handlers that get the MprisService back as their userdata. Property
// getters read the feed's state afresh, while method calls become LiveCommands for the loop and
// are answered at once. Process drives it all: it signals what changed, lets sd-bus run the
// handlers, then hands the commands gathered to its caller. Without a bus, Process does nothing.
constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRoot = "org.mpris.MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
constexpr const char* kName = "org.mpris.MediaPlayer2.vortiga";

// The pointer is the `this` given with the tables in the constructor. The table entries have
// offset 0, so sd-bus passes it on unchanged.
MprisService& Service(void* userdata) { return *static_cast<MprisService*>(userdata); }

// Track 3 is "/org/vortiga/track/3". Metadata hands this out and SetPosition compares against it,
// so both must build it here.
std::string TrackPath(std::int64_t track) { return "/org/vortiga/track/" + std::to_string(track); }

int Done(sd_bus_message* message) { return sd_bus_reply_method_return(message, ""); }

// --- org.mpris.MediaPlayer2 ---

int Raise(sd_bus_message* message, void*, sd_bus_error*) { return Done(message); }

// A call's command for the loop, and its answer.
int Ask(sd_bus_message* message, void* userdata, LiveAction action, std::int64_t amount = 0) {
  // The reply goes out before the loop has acted, so it does not tell whether the command had any
  // effect.
  Service(userdata).Ask({action, amount});
  return Done(message);
}

int Quit(sd_bus_message* m, void* u, sd_bus_error*) { return Ask(m, u, LiveAction::Quit); }

int True(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  // sd-bus reads a "b" from the variable arguments as an int, which a C++ bool is promoted to as
  // well.
  return sd_bus_message_append(reply, "b", 1);
}

int False(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "b", 0);
}

int Identity(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "Vortiga");
}

int NoStrings(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  // A null list is appended as an empty array.
  return sd_bus_message_append_strv(reply, nullptr);
}

// sd-bus keeps a pointer to the table, so it must live as long as the bus. Each signature must
// match what its handler reads or appends. Properties marked CONST may be cached by clients and
// must not change while the object is there.
const sd_bus_vtable kRootTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", Raise, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", Quit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("CanQuit", "b", True, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanRaise", "b", False, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("HasTrackList", "b", False, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Identity", "s", Identity, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", NoStrings, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", NoStrings, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

// --- org.mpris.MediaPlayer2.Player ---

// Each the key's own action where a key does the same; the feed passes
// over what it has no media for.
int Next(sd_bus_message* m, void* u, sd_bus_error*) { return Ask(m, u, LiveAction::NextFile); }

int Previous(sd_bus_message* m, void* u, sd_bus_error*) { return Ask(m, u, LiveAction::PreviousFile); }

// The names cross here: the toggle asks for LiveAction::Pause, while the bus's Pause and Stop ask
// for Hold, so a repeated Pause does not start the sound again.
int PlayPause(sd_bus_message* m, void* u, sd_bus_error*) { return Ask(m, u, LiveAction::Pause); }

int Play(sd_bus_message* m, void* u, sd_bus_error*) { return Ask(m, u, LiveAction::Play); }

// Stop too: a player of files pauses, as its stop key does.
int Pause(sd_bus_message* m, void* u, sd_bus_error*) { return Ask(m, u, LiveAction::Hold); }

// Past the end is the next file, as MPRIS asks of a player and as the right
// arrow goes there too (the feed's one rule for a seek); before the start, the start.
int Seek(sd_bus_message* m, void* u, sd_bus_error*) {
  std::int64_t offset = 0;
  // The offset is in signed microseconds: -10000000 goes 10 s back. A negative result, returned as
  // it is, becomes an error reply.
  if (const int read = sd_bus_message_read(m, "x", &offset); read < 0) return read;
  return Ask(m, u, LiveAction::SeekBy, offset);
}

int SetPosition(sd_bus_message* m, void* u, sd_bus_error*) {
  const char* track = nullptr;
  std::int64_t position = 0;
  if (const int read = sd_bus_message_read(m, "ox", &track, &position); read < 0) return read;
  const std::string asked = track ? track : "";
  // A position for another track than the one playing, or out of it, is passed over.
  const std::optional<MediaState> s = Service(u).State();
  // The track test catches a client that is behind: a jump meant for track 4 must not land in
  // track 5. Both ends are allowed: with a length of 180000000, that position is taken and
  // 180000001 is not. A call passed over still gets a normal reply.
  if (!s || asked != TrackPath(s->track) || position < 0 || position > s->lengthUs) return Done(m);
  return Ask(m, u, LiveAction::SeekTo, position);
}

// Replies without reading the argument; SupportedUriSchemes likewise lists nothing.
int OpenUri(sd_bus_message* m, void*, sd_bus_error*) { return Done(m); }

int PlaybackStatus(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u,
                   sd_bus_error*) {
  const std::optional<MediaState> state = Service(u).State();
  // "Stopped" stands for no media at all; a held file is "Paused".
  return sd_bus_message_append(reply, "s", !state ? "Stopped" : state->paused ? "Paused" : "Playing");
}

int Metadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u, sd_bus_error*) {
  const std::optional<MediaState> state = Service(u).State();
  // The array is opened before the state is tested, so a feed without media still answers with a
  // valid, empty one.
  int r = sd_bus_message_open_container(reply, 'a', "{sv}");
  if (r < 0 || !state) return r < 0 ? r : sd_bus_message_close_container(reply);
  const std::string track = TrackPath(state->track);
  // Each entry is a key, the type of its variant and the value. From here on a step runs only if
  // the last one succeeded, and the first error is what is returned.
  r = sd_bus_message_append(reply, "{sv}", "mpris:trackid", "o", track.c_str());
  if (r >= 0) r = sd_bus_message_append(reply, "{sv}", "mpris:length", "x", state->lengthUs);
  if (r >= 0) r = sd_bus_message_append(reply, "{sv}", "xesam:title", "s", state->title.c_str());
  if (r >= 0 && !state->album.empty())
    r = sd_bus_message_append(reply, "{sv}", "xesam:album", "s", state->album.c_str());
  // The artist is an array of strings in MPRIS, so the 1 is its count of elements.
  if (r >= 0 && !state->artist.empty())
    r = sd_bus_message_append(reply, "{sv}", "xesam:artist", "as", 1, state->artist.c_str());
  return r < 0 ? r : sd_bus_message_close_container(reply);
}

int Position(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u, sd_bus_error*) {
  const std::optional<MediaState> state = Service(u).State();
  return sd_bus_message_append(reply, "x", state ? state->positionUs : std::int64_t(0));
}

int Volume(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u, sd_bus_error*) {
  const std::optional<MediaState> state = Service(u).State();
  // Percent becomes a fraction, 80 to 0.8; the division must be by 100.0, as whole numbers would
  // give 0 below 100.
  return sd_bus_message_append(reply, "d", state ? state->volumePercent / 100.0 : 1.0);
}

// The client's fraction becomes whole percent: 0.456 gives 46, 1.5 gives 100, -1 gives 0.
int SetVolume(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* u, sd_bus_error*) {
  double level = 0;
  if (const int read = sd_bus_message_read(value, "d", &level); read < 0) return read;
  // NaN would come through the clamp unchanged, and lround has no proper result for it; the write
  // is accepted and ignored.
  if (!std::isfinite(level)) return 0;
  // The server's volume goes past 100 %; the player's keys stop there, and so does the bus.
  Service(u).Ask({LiveAction::SetVolume, std::lround(std::clamp(level, 0.0, 1.0) * 100)});
  return 0;
}

// Serves Rate, MinimumRate and MaximumRate alike, which tells clients the speed is fixed.
int Rate(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "d", 1.0);
}

int CanGoNext(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u, sd_bus_error*) {
  const std::optional<MediaState> state = Service(u).State();
  return sd_bus_message_append(reply, "b", state && state->canGoNext);
}

int CanGoPrevious(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u,
                  sd_bus_error*) {
  const std::optional<MediaState> state = Service(u).State();
  return sd_bus_message_append(reply, "b", state && state->canGoPrevious);
}

// Behind CanPlay, CanPause and CanSeek: these depend on there being media, not on whether it is
// paused.
int HasMedia(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* u, sd_bus_error*) {
  return sd_bus_message_append(reply, "b", Service(u).State().has_value());
}

// The properties marked EMITS_CHANGE are those named in Process's signal. A new one has to be
// named there, and what it is read from compared in SameTold, or clients keep the old value.
const sd_bus_vtable kPlayerTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", Next, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", Previous, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Pause", "", "", Pause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", PlayPause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", Pause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Play", "", "", Play, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Seek", "x", "", Seek, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "ox", "", SetPosition, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("OpenUri", "s", "", OpenUri, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("PlaybackStatus", "s", PlaybackStatus, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Rate", "d", Rate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MinimumRate", "d", Rate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MaximumRate", "d", Rate, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Metadata", "a{sv}", Metadata, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", Volume, SetVolume, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Position", "x", Position, 0, 0),  // read when wanted, never signalled
    SD_BUS_PROPERTY("CanGoNext", "b", CanGoNext, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanGoPrevious", "b", CanGoPrevious, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanPlay", "b", HasMedia, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanPause", "b", HasMedia, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanSeek", "b", HasMedia, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("CanControl", "b", True, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

// The position is left out on purpose of the comparison: it moves as the sound plays, and would
// set off a signal nearly every turn.
bool SameTold(const std::optional<MediaState>& a, const std::optional<MediaState>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->paused == b->paused && a->track == b->track && a->title == b->title && a->artist == b->artist &&
         a->album == b->album && a->lengthUs == b->lengthUs && a->volumePercent == b->volumePercent &&
         a->canGoNext == b->canGoNext && a->canGoPrevious == b->canGoPrevious;
}

}  // namespace

// sd-bus keeps `this`, so the service must stay at its address while the bus is open, and the feed
// must outlive it. A step that fails leaves bus_ null, not an exception.
MprisService::MprisService(LiveFeed& feed) : feed_(feed) {
  if (sd_bus_open_user(&bus_) < 0) {
    bus_ = nullptr;  // no session bus: no MPRIS
    return;
  }
  // The object is added before the name is asked for, so a client that sees the name finds the
  // interfaces ready.
  if (sd_bus_add_object_vtable(bus_, &root_, kPath, kRoot, kRootTable, this) < 0 ||
      sd_bus_add_object_vtable(bus_, &player_, kPath, kPlayer, kPlayerTable, this) < 0) {
    Close();
    return;
  }
  // Beside another player of ours, a name of its own, as MPRIS has it.
  for (const std::string& name : {std::string(kName), std::string(kName) + ".instance" + std::to_string(getpid())}) {
    // Flags of 0 mean no waiting in line: a name already owned fails at once and the next is
    // tried, such as "org.mpris.MediaPlayer2.vortiga.instance4321" for process 4321.
    if (sd_bus_request_name(bus_, name.c_str(), 0) >= 0) {
      name_ = name;
      break;
    }
  }
  if (name_.empty()) Close();
}

MprisService::~MprisService() { Close(); }

// May run more than once, from Process and then the destructor; the null bus_ stops the second
// run.
void MprisService::Close() {
  if (!bus_) return;
  sd_bus_slot_unref(player_);
  sd_bus_slot_unref(root_);
  root_ = player_ = nullptr;
  // The flush sends replies still queued, such as the one to Quit, and the call returns null,
  // which marks the service as closed.
  bus_ = sd_bus_flush_close_unref(bus_);
}

void MprisService::Process(std::vector<LiveCommand>& commands) {
  if (!bus_) return;
  // What the loop did with the last turn's calls, before the next is answered.
  const std::optional<MediaState> now = feed_.Media();
  if (!SameTold(now, told_)) {
    // Only names are passed, ended by the null; sd-bus calls the getters for the values.
    sd_bus_emit_properties_changed(bus_, kPath, kPlayer, "PlaybackStatus", "Metadata", "Volume", "CanGoNext",
                                   "CanGoPrevious", "CanPlay", "CanPause", "CanSeek", nullptr);
    told_ = now;
  }
  // Up to the first call that asks for something: what is asked after it is answered once it is done.
  for (int handled = 1; handled > 0 && asked_.empty();) {
    handled = sd_bus_process(bus_, nullptr);
    if (handled < 0) Close();  // the bus went away: the window goes on without it
  }
  // Added behind what the caller already has, so the keys' commands of this turn come first.
  commands.insert(commands.end(), asked_.begin(), asked_.end());
  // Left full, asked_ would keep the loop above from ever handling another message.
  asked_.clear();
}

}  // namespace vortiga
