// SPDX-License-Identifier: GPL-2.0-or-later
// tests/obs: real libobs without OBS's window. It starts OBS headless on the
// X display it is given (EGL over X11, the OpenGL back end, Mesa's software
// renderer under Xvfb), loads the Vortiga plug-in from a folder laid out as
// OBS lays out plug-ins, plus OBS's own media and colour sources, builds a
// scene, and records what OBS outputs: every raw video frame (BGRA, with its
// timestamp) and the mixed audio (float, with its timestamps), with OBS's log.
// The python tests compare those against `vortiga render`.
//
//   obs_harness SCENARIO OUT_DIR [key=value ...]
//
// Scenarios: `play` (a media source playing a WAV, the Vortiga source on
// it), `life` (properties, mute, rename, removal, a size change, two scenes,
// a bad module path, in phases), `find` (which plug-ins OBS finds in a
// per-user plug-in folder), `bench` (the Vortiga or the colour source at
// a given size for a while, with OBS's frame counters and the CPU used).
#include <X11/Xlib.h>
#include <obs-nix-platform.h>
#include <obs.h>
#include <util/platform.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs one scenario against an in-process OBS and leaves the results as files in one folder. main
// fills args and outDir, opens the files, hooks the log and starts libobs, then hands over to the
// scenario, which builds sources and scenes and sleeps while OBS renders and mixes on its own
// threads. Those threads call RawVideo and RawAudio, which share recorder and its lock with Phase
// on the main thread. Phase stamps let a reader match recorded frames to what the scenario was
// doing. args and outDir are set before OBS starts and only read afterwards.
std::map<std::string, std::string> args;
std::string outDir;
std::FILE* logFile = nullptr;
std::mutex logLock;

std::string Arg(const std::string& key, const std::string& fallback) {
  const auto found = args.find(key);
  return found == args.end() ? fallback : found->second;
}
long long IntArg(const std::string& key, long long fallback) { return std::stoll(Arg(key, std::to_string(fallback))); }

// OBS logs from several threads, so each message is formatted in a buffer of its own and the lock
// covers just the write. Text past 8191 characters is cut. The flush keeps the log complete up to
// a crash.
void LogLine(int level, const char* format, va_list list, void*) {
  char line[8192];
  std::vsnprintf(line, sizeof line, format, list);
  std::lock_guard<std::mutex> hold(logLock);
  if (logFile) {
    std::fprintf(logFile, "%d %s\n", level, line);
    std::fflush(logFile);
  }
}

// What OBS outputs, written as it comes.
struct Recorder {
  // Guards the files and the count: video and audio arrive on different OBS threads while the main
  // thread writes phases.
  std::mutex lock;
  std::FILE* video = nullptr;
  std::FILE* audio = nullptr;
  std::FILE* phases = nullptr;
  long long videoFrames = 0;
};
Recorder recorder;

// A space parts the name from the time, so the names used hold none. The time is from
// os_gettime_ns, the clock OBS stamps its frames with.
void Phase(const std::string& name) {
  std::lock_guard<std::mutex> hold(recorder.lock);
  std::fprintf(recorder.phases, "%s %llu\n", name.c_str(), static_cast<unsigned long long>(os_gettime_ns()));
  std::fflush(recorder.phases);
}

// Appends one record: 8 bytes of timestamp, 4 of width, 4 of height, then the pixels, with the
// numbers in the machine's byte order. At 160x120 that is 16 + 160 * 120 * 4 = 76816 bytes. The
// size is read from OBS because the frame carries none; it fits since the callback was added for
// OBS's output size.
void RawVideo(void*, video_data* frame) {
  obs_video_info info{};
  obs_get_video_info(&info);
  const std::uint32_t width = info.output_width, height = info.output_height;
  std::lock_guard<std::mutex> hold(recorder.lock);
  const std::uint64_t stamp = frame->timestamp;
  std::fwrite(&stamp, 8, 1, recorder.video);
  std::fwrite(&width, 4, 1, recorder.video);
  std::fwrite(&height, 4, 1, recorder.video);
  // linesize can be larger than width * 4, so rows are copied one by one and the padding stays out
  // of the file.
  for (std::uint32_t y = 0; y < height; ++y) std::fwrite(frame->data[0] + y * frame->linesize[0], 4, width, recorder.video);
  ++recorder.videoFrames;
}

// Appends one record: timestamp, frame count, then all left samples and all right ones. 1024
// frames make 12 + 2 * 4096 = 8204 bytes. Two planes are there because StartRecording asks for
// planar stereo.
void RawAudio(void*, size_t, audio_data* data) {
  std::lock_guard<std::mutex> hold(recorder.lock);
  const std::uint64_t stamp = data->timestamp;
  const std::uint32_t frames = data->frames;
  std::fwrite(&stamp, 8, 1, recorder.audio);
  std::fwrite(&frames, 4, 1, recorder.audio);
  std::fwrite(data->data[0], 4, frames, recorder.audio);
  std::fwrite(data->data[1], 4, frames, recorder.audio);
}

std::FILE* Open(const std::string& name, const char* mode) {
  std::FILE* file = std::fopen((outDir + "/" + name).c_str(), mode);
  if (!file) {
    std::perror(name.c_str());
    std::exit(1);
  }
  return file;
}

bool Start(std::uint32_t width, std::uint32_t height, std::uint32_t fps) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "obs_harness: no X display\n");
    return false;
  }
  // Platform and display come before obs_startup, which already needs them for hotkeys;
  // obs_reset_video then opens its EGL context on the same display.
  obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
  obs_set_nix_platform_display(display);
  if (!obs_startup("en-US", (outDir + "/module-config").c_str(), nullptr)) return false;
  obs_audio_info audio{48000, SPEAKERS_STEREO};
  if (!obs_reset_audio(&audio)) return false;
  obs_video_info video{};
  video.graphics_module = "libobs-opengl";
  video.fps_num = fps;
  video.fps_den = 1;
  video.base_width = video.output_width = width;
  video.base_height = video.output_height = height;
  // BGRA is the one output format OBS 29 copies from its canvas without a
  // YUV conversion: exact for opaque pixels.
  video.output_format = VIDEO_FORMAT_BGRA;
  video.colorspace = VIDEO_CS_SRGB;
  video.range = VIDEO_RANGE_FULL;
  video.scale_type = OBS_SCALE_POINT;
  const int reset = obs_reset_video(&video);
  if (reset != OBS_VIDEO_SUCCESS) {
    std::fprintf(stderr, "obs_harness: obs_reset_video failed (%d)\n", reset);
    return false;
  }
  return true;
}

bool LoadModule(const std::string& binary, const std::string& data) {
  obs_module_t* module = nullptr;
  const int opened = obs_open_module(&module, binary.c_str(), data.c_str());
  if (opened != MODULE_SUCCESS) {
    std::fprintf(stderr, "obs_harness: cannot open %s (%d)\n", binary.c_str(), opened);
    return false;
  }
  return obs_init_module(module);
}

bool LoadModules() {
  const std::string system = "/usr/lib/x86_64-linux-gnu/obs-plugins/", data = "/usr/share/obs/obs-plugins/";
  // image-source brings color_source_v3 and obs-ffmpeg brings ffmpeg_source, the kinds MakeColour
  // and MakeMusic create.
  for (const char* name : {"image-source", "obs-ffmpeg"}) {
    if (!LoadModule(system + name + ".so", data + name)) return false;
  }
  const std::string plugin = Arg("plugin", "");
  if (!plugin.empty() && !LoadModule(plugin + "/vortiga.so", plugin + "/data")) return false;
  // Runs each module's post-load step, so it has to follow the last load.
  obs_post_load_modules();
  return true;
}

// OBS's output as it is, unscaled BGRA.
video_scale_info OutputAsItIs() {
  obs_video_info info{};
  obs_get_video_info(&info);
  video_scale_info scale{};
  scale.format = VIDEO_FORMAT_BGRA;
  scale.width = info.output_width;
  scale.height = info.output_height;
  scale.range = VIDEO_RANGE_FULL;
  scale.colorspace = VIDEO_CS_SRGB;
  return scale;
}

// Both callbacks may fire as soon as they are added, so the recorder's files must be open by now.
// The audio asks for the 48 kHz stereo that Start set, so nothing is resampled.
void StartRecording() {
  const video_scale_info scale = OutputAsItIs();
  obs_add_raw_video_callback(&scale, RawVideo, nullptr);
  audio_convert_info convert{};
  convert.samples_per_sec = 48000;
  convert.format = AUDIO_FORMAT_FLOAT_PLANAR;
  convert.speakers = SPEAKERS_STEREO;
  obs_add_raw_audio_callback(0, &convert, RawAudio, nullptr);
}

void StopRecording() {
  obs_remove_raw_video_callback(RawVideo, nullptr);
  obs_remove_raw_audio_callback(0, RawAudio, nullptr);
}

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

obs_source_t* MakeSource(const char* kind, const char* name, obs_data_t* settings) {
  obs_source_t* source = obs_source_create(kind, name, settings, nullptr);
  if (!source) {
    std::fprintf(stderr, "obs_harness: cannot create a %s\n", kind);
    std::exit(1);
  }
  return source;
}

obs_source_t* MakeMusic(const char* name) {
  obs_data_t* settings = obs_data_create();
  obs_data_set_bool(settings, "is_local_file", true);
  obs_data_set_string(settings, "local_file", Arg("wav", "").c_str());
  obs_data_set_bool(settings, "looping", Arg("looping", "0") == "1");
  // Playback begins again from the start when the source becomes active, so the sound starts with
  // the scene's showing.
  obs_data_set_bool(settings, "restart_on_activate", true);
  obs_source_t* music = MakeSource("ffmpeg_source", name, settings);
  obs_data_release(settings);
  obs_source_set_sync_offset(music, IntArg("sync_ms", 0) * 1000000);
  return music;
}

// audio is a source's name, not a pointer, so it may name a source made later, as in Life. Module
// and size are set just when given, which leaves the plug-in's defaults in force otherwise.
obs_source_t* MakeVortiga(const char* name, const char* audio) {
  obs_data_t* settings = obs_data_create();
  obs_data_set_string(settings, "audio_source", audio);
  obs_data_set_string(settings, "background", Arg("background", "clear").c_str());
  obs_data_set_bool(settings, "transparent", Arg("transparent", "0") == "1");
  obs_data_set_int(settings, "offset_ms", IntArg("offset_ms", 0));
  if (args.count("module")) obs_data_set_string(settings, "module", Arg("module", "").c_str());
  if (args.count("size")) {
    const std::string size = Arg("size", "");
    obs_data_set_int(settings, "width", std::stoll(size.substr(0, size.find('x'))));
    obs_data_set_int(settings, "height", std::stoll(size.substr(size.find('x') + 1)));
  }
  obs_source_t* source = MakeSource("vortiga_source", name, settings);
  obs_data_release(settings);
  return source;
}

// The colour has red in its lowest byte: 0xFF336699 is opaque with red 0x99, green 0x66 and blue
// 0x33.
obs_source_t* MakeColour(const char* name, std::uint32_t abgr, std::uint32_t width, std::uint32_t height) {
  obs_data_t* settings = obs_data_create();
  obs_data_set_int(settings, "color", abgr);
  obs_data_set_int(settings, "width", width);
  obs_data_set_int(settings, "height", height);
  obs_source_t* source = MakeSource("color_source_v3", name, settings);
  obs_data_release(settings);
  return source;
}

// Opened and closed on each call, so facts written so far survive a later crash. Append mode also
// keeps what an earlier run left in the same folder.
void WriteFacts(const std::string& text) {
  std::FILE* facts = Open("facts.txt", "a");
  std::fputs(text.c_str(), facts);
  std::fclose(facts);
}

// The properties as lines: "property NAME TYPE", then "item NAME VALUE" for lists.
std::string DescribeProperties(obs_source_t* source) {
  std::string text;
  obs_properties_t* props = obs_source_properties(source);
  for (obs_property_t* p = obs_properties_first(props); p; obs_property_next(&p)) {
    const char* name = obs_property_name(p);
    text += std::string("property ") + name + " " + std::to_string(int(obs_property_get_type(p))) + " " +
            obs_property_description(p) + "\n";
    if (obs_property_get_type(p) == OBS_PROPERTY_LIST) {
      for (size_t i = 0; i < obs_property_list_item_count(p); ++i) {
        text += std::string("item ") + name + " [" + obs_property_list_item_string(p, i) + "] " +
                obs_property_list_item_name(p, i) + "\n";
      }
    }
  }
  obs_properties_destroy(props);
  return text;
}

// Reads a string or an integer setting as text. obs_data_get_string gives an empty string for a
// number, so a width of 96 falls through to the integer and comes out as "96"; an empty string
// setting comes out as "0". A key with neither value nor default gives an empty result.
std::string Setting(obs_source_t* source, const char* key) {
  obs_data_t* settings = obs_source_get_settings(source);
  std::string value = obs_data_has_user_value(settings, key) || obs_data_has_default_value(settings, key)
                          ? (obs_data_get_string(settings, key)[0] ? obs_data_get_string(settings, key)
                                                                   : std::to_string(obs_data_get_int(settings, key)))
                          : "";
  obs_data_release(settings);
  return value;
}

int Play() {
  obs_source_t* music = MakeMusic("music");
  obs_source_t* viz = MakeVortiga("viz", "music");
  obs_scene_t* scene = obs_scene_create("scene");
  obs_video_info info{};
  obs_get_video_info(&info);
  obs_source_t* black = nullptr;
  if (Arg("under", "") == "black") {
    black = MakeColour("black", 0xFF000000, info.base_width, info.base_height);
    obs_scene_add(scene, black);
  }
  obs_scene_add(scene, viz);
  StartRecording();
  Sleep(0.3);  // the Vortiga source finds its audio source before the sound begins
  Phase("play");
  // The music joins the scene after the "play" stamp and turns active when the next line puts the
  // scene on channel 0, so the sound cannot precede the stamp.
  obs_scene_add(scene, music);
  obs_set_output_source(0, obs_scene_get_source(scene));
  Sleep(double(IntArg("ms", 2000)) / 1000.0);
  Phase("end");
  StopRecording();
  // Takes the scene off the output before the references are dropped. black may still be null,
  // which obs_source_release accepts.
  obs_set_output_source(0, nullptr);
  obs_scene_release(scene);
  obs_source_release(viz);
  obs_source_release(music);
  obs_source_release(black);
  return 0;
}

// Puts one Vortiga source through a chain of changes, each stamped, made and then left for a
// second, about 60 frames at the default rate. The stamp comes before the change, so the first
// frames of a phase can still show the state before.
int Life() {
  obs_source_t* viz = MakeVortiga("viz", "music");
  WriteFacts(DescribeProperties(viz));
  WriteFacts("size " + std::to_string(obs_source_get_width(viz)) + "x" + std::to_string(obs_source_get_height(viz)) +
             "\n");
  obs_data_t* defaults = obs_get_source_defaults("vortiga_source");
  // Copied, because the defaults own the text and are released before "module-back" needs it.
  const std::string installed = obs_data_get_string(defaults, "module");
  WriteFacts(std::string("default module ") + installed + "\n" +
             "default background " + obs_data_get_string(defaults, "background") + "\n" + "default size " +
             std::to_string(obs_data_get_int(defaults, "width")) + "x" +
             std::to_string(obs_data_get_int(defaults, "height")) + "\n");
  obs_data_release(defaults);

  obs_source_t* music = MakeMusic("music");
  obs_scene_t* first = obs_scene_create("first");
  obs_scene_t* second = obs_scene_create("second");
  obs_scene_add(first, music);
  obs_scene_add(first, viz);
  StartRecording();
  Phase("missing");  // the Vortiga source made before its audio source was there
  obs_set_output_source(0, obs_scene_get_source(first));
  Sleep(1.0);
  WriteFacts(DescribeProperties(viz));
  Phase("two-scenes");  // also in a second scene, shown on a second channel
  obs_scene_add(second, viz);
  obs_set_output_source(1, obs_scene_get_source(second));
  Sleep(1.0);
  Phase("muted");
  obs_source_set_muted(music, true);
  Sleep(1.0);
  Phase("unmuted");
  obs_source_set_muted(music, false);
  Sleep(1.0);
  Phase("renamed");
  obs_source_set_name(music, "music, renamed");
  Sleep(1.0);
  WriteFacts("after rename " + Setting(viz, "audio_source") + "\n");
  Phase("bad-module");
  obs_data_t* bad = obs_data_create();
  obs_data_set_string(bad, "module", (outDir + "/no-such-module.so").c_str());
  // An update merges these settings into the source's own, so the keys left out keep their values.
  obs_source_update(viz, bad);
  obs_data_release(bad);
  Sleep(1.0);
  Phase("module-back");
  obs_data_t* back = obs_data_create();
  // Puts back the default path, even if the run was given another with module=.
  obs_data_set_string(back, "module", installed.c_str());
  obs_source_update(viz, back);
  obs_data_release(back);
  Sleep(1.0);
  Phase("removed");
  obs_source_remove(music);
  Sleep(1.0);
  WriteFacts(DescribeProperties(viz));
  Phase("resized");
  obs_data_t* smaller = obs_data_create();
  obs_data_set_int(smaller, "width", 96);
  obs_data_set_int(smaller, "height", 64);
  obs_source_update(viz, smaller);
  obs_data_release(smaller);
  Sleep(1.0);
  WriteFacts("resized " + std::to_string(obs_source_get_width(viz)) + "x" + std::to_string(obs_source_get_height(viz)) +
             "\n");
  Phase("end");
  StopRecording();
  obs_set_output_source(0, nullptr);
  obs_set_output_source(1, nullptr);
  obs_scene_release(first);
  obs_scene_release(second);
  obs_source_release(viz);
  obs_source_release(music);
  return 0;
}

// What OBS finds in its per-user folder (the layout `make install-obs` makes),
// as OBS Studio adds it: XDG_CONFIG_HOME/obs-studio/plugins/%module%/bin/64bit.
int Find() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string base = std::string(config ? config : "") + "/obs-studio/plugins/%module%";
  obs_add_module_path((base + "/bin/64bit").c_str(), (base + "/data").c_str());
  obs_find_modules2(
      [](void*, const obs_module_info2* info) {
        if (std::string(info->name) != "vortiga") return;
        WriteFacts(std::string("found ") + info->bin_path + " " + info->data_path + "\n");
        obs_module_t* module = nullptr;
        // Initialised only if opening succeeded; a "found" line with no "loaded" after it means
        // one of the two steps failed.
        if (obs_open_module(&module, info->bin_path, info->data_path) == MODULE_SUCCESS && obs_init_module(module)) {
          WriteFacts("loaded\n");
        }
      },
      nullptr);
  obs_post_load_modules();
  obs_source_t* viz = MakeVortiga("viz", "");
  obs_data_t* defaults = obs_get_source_defaults("vortiga_source");
  WriteFacts(std::string("default module ") + obs_data_get_string(defaults, "module") + "\n");
  obs_data_release(defaults);
  obs_source_release(viz);
  return 0;
}

// User plus system time of the whole process, all threads counted, so rendering done in software
// is in it and the sum can outrun the clock on the wall.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Measures a steady stretch by taking OBS's counters before and after it and subtracting. The
// music plays in both variants, so a source= other than vortiga gives the cost of OBS with a plain
// colour to compare against.
int Bench() {
  obs_video_info info{};
  obs_get_video_info(&info);
  obs_source_t* music = MakeMusic("music");
  obs_source_t* shown = Arg("source", "vortiga") == "vortiga"
                            ? MakeVortiga("viz", "music")
                            : MakeColour("colour", 0xFF336699, info.base_width, info.base_height);
  obs_scene_t* scene = obs_scene_create("scene");
  obs_scene_add(scene, music);
  obs_scene_add(scene, shown);
  obs_set_output_source(0, obs_scene_get_source(scene));
  // A consumer of OBS's output, as a recording or a stream is, so OBS
  // converts and hands on every frame.
  const video_scale_info scale = OutputAsItIs();
  // Kept in a variable because removal needs the same function again.
  auto consume = [](void*, video_data*) {};
  obs_add_raw_video_callback(&scale, consume, nullptr);
  Sleep(1.0);
  video_t* video = obs_get_video();
  const std::uint32_t lagged0 = obs_get_lagged_frames(), total0 = obs_get_total_frames();
  const std::uint32_t skipped0 = video_output_get_skipped_frames(video), out0 = video_output_get_total_frames(video);
  const double cpu0 = CpuSeconds();
  const auto wall0 = std::chrono::steady_clock::now();
  Sleep(double(IntArg("ms", 60000)) / 1000.0);
  const double cpu = CpuSeconds() - cpu0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  const std::uint32_t rendered = obs_get_total_frames() - total0, lagged = obs_get_lagged_frames() - lagged0;
  const std::uint32_t output = video_output_get_total_frames(video) - out0;
  const std::uint32_t skipped = video_output_get_skipped_frames(video) - skipped0;
  char line[512];
  // 18 CPU seconds over 3600 rendered frames give 5 ms a frame; with no frame rendered the figure
  // is 0 instead of a division by zero. The average render time is OBS's own figure, not a
  // difference over the stretch.
  std::snprintf(line, sizeof line,
                "rendered %u lagged %u output %u skipped %u wall %.3f cpu %.3f cpu_per_frame_ms %.3f "
                "average_render_ms %.3f\n",
                rendered, lagged, output, skipped, wall, cpu, rendered ? cpu * 1000.0 / rendered : 0.0,
                double(obs_get_average_frame_time_ns()) / 1e6);
  WriteFacts(line);
  std::fputs(line, stdout);
  obs_remove_raw_video_callback(consume, nullptr);
  obs_set_output_source(0, nullptr);
  obs_scene_release(scene);
  obs_source_release(shown);
  obs_source_release(music);
  return 0;
}

}  // namespace

// Exits with 2 for a bad command line or an unknown scenario, 1 when opening a file, starting or
// loading fails, otherwise with the scenario's status. An unknown name is noticed only after the
// modules are loaded.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: obs_harness play|life|find|bench OUT_DIR [key=value ...]\n");
    return 2;
  }
  const std::string scenario = argv[1];
  outDir = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string pair = argv[i];
    const auto equals = pair.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "obs_harness: not key=value: %s\n", argv[i]);
      return 2;
    }
    // Split at the first equals sign, so a value may hold more of them; a repeated key keeps its
    // last value.
    args[pair.substr(0, equals)] = pair.substr(equals + 1);
  }
  logFile = Open("obs.log", "w");
  recorder.video = Open("video.bin", "wb");
  recorder.audio = Open("audio.bin", "wb");
  recorder.phases = Open("phases.txt", "w");
  base_set_log_handler(LogLine, nullptr);
  const std::string size = Arg("canvas", "160x120");
  if (!Start(std::uint32_t(std::stoul(size.substr(0, size.find('x')))),
             std::uint32_t(std::stoul(size.substr(size.find('x') + 1))), std::uint32_t(IntArg("fps", 60)))) {
    return 1;
  }
  int status = 1;
  // Find does its own searching and loading, so the plug-in must not be loaded beforehand.
  if (scenario == "find") {
    status = Find();
  } else if (LoadModules()) {
    status = scenario == "play" ? Play() : scenario == "life" ? Life() : scenario == "bench" ? Bench() : 2;
  }
  // Stops OBS's threads before the files they write to are closed, which also lets the frame count
  // be read without the lock.
  obs_shutdown();
  std::fclose(recorder.video);
  std::fclose(recorder.audio);
  std::fclose(recorder.phases);
  std::printf("video frames %lld\n", recorder.videoFrames);
  return status;
}
