// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/live_settings.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/frame_limits.h"

namespace vortiga {

namespace {

// Turns the remembered settings into text and back, and keeps that text on disk. Loading reads the
// whole file, cuts it into lines and hands each key and value to Take, which checks the range and
// sets one field; the first bad line drops all of them. Saving writes only the fields that are
// set, to a temporary file that then replaces the real one. Damage and failed writes go to the
// caller's `say`.
constexpr double kMostOffsetMs = 10'000;

// A carriage return is cut only at the back, so files with CRLF line ends parse too.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The number must fill the whole text: "80" is taken, while "80%", "+80" and empty text give none.
template <typename Number>
std::optional<Number> Whole(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Empty when taken, else why not.
std::string Take(LiveSettings& settings, std::string_view key, std::string_view value) {
  if (key == "volume") {
    const auto volume = Whole<int>(value);
    if (!volume || *volume < 0 || *volume > 100) return "volume takes 0 to 100";
    settings.volume = *volume;
  } else if (key == "background") {
    settings.background = ParseBackground(value);
    if (!settings.background) return "background takes clear, fade or keep";
  } else if (key == "size") {
    settings.size = ParseSize(value, {1, 1});
    if (!settings.size) return "size takes WIDTHxHEIGHT, " + SizeRangeText({1, 1});
  } else if (key == "source") {
    if (value.empty()) return "source takes a source's name";
    settings.source = std::string(value);
  } else if (key == "offset") {
    const auto offset = Whole<double>(value);
    // from_chars reads "nan" as a number, and NaN passes the range test since it compares false,
    // hence isfinite.
    if (!offset || !std::isfinite(*offset) || std::fabs(*offset) > kMostOffsetMs)
      return "offset takes milliseconds from -10000 to 10000";
    settings.offsetMs = *offset;
  }
  return "";  // a key of a later version: passed over
}

// A stream's default six significant digits: 120.0 becomes "120", 1234.5678 becomes "1234.57".
std::string NumberText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

ParsedSettings ParseLiveSettings(std::string_view text) {
  ParsedSettings parsed;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    // Without a last newline `end` is npos, and npos + 1 wraps to 0: nothing would be removed and
    // the loop would not end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.empty() || line.front() == '#') continue;
    // The first '=' splits the line, so a value may hold more: "source=a=b" gives "a=b".
    const std::size_t equals = line.find('=');
    std::string why = equals == std::string_view::npos || Trim(line.substr(0, equals)).empty()
                          ? "not key=value"
                          : Take(parsed.settings, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    if (line.find('\0') != std::string_view::npos) why = "not text";
    // Fresh settings go back, not `parsed`, so nothing taken from earlier lines survives.
    if (!why.empty()) return {{}, "line " + std::to_string(number) + ": " + why};
  }
  return parsed;
}

std::string FormatLiveSettings(const LiveSettings& settings) {
  std::string text = "# Vortiga's live window: remembered between runs; options given win.\n";
  if (settings.volume) text += "volume=" + std::to_string(*settings.volume) + "\n";
  if (settings.background) text += "background=" + std::string(BackgroundName(*settings.background)) + "\n";
  if (settings.size) text += "size=" + SizeText(*settings.size) + "\n";
  if (settings.source) text += "source=" + *settings.source + "\n";
  if (settings.offsetMs) text += "offset=" + NumberText(*settings.offsetMs) + "\n";
  return text;
}

std::filesystem::path LiveSettingsPath(const std::function<const char*(const char*)>& getenv) {
  const char* config = getenv("XDG_CONFIG_HOME");
  std::filesystem::path folder;
  // Unset, empty and relative values all fall through to HOME, and without HOME to the current
  // folder.
  if (config && *config == '/') {
    folder = config;  // relative ones are to be ignored, as the base directory rules say
  } else {
    const char* home = getenv("HOME");
    folder = std::filesystem::path(home && *home ? home : ".") / ".config";
  }
  return folder / "vortiga" / "player.conf";
}

LiveSettings LoadLiveSettings(const std::filesystem::path& path, const std::function<void(const std::string&)>& say) {
  std::error_code error;
  // With an error code `exists` does not throw; a path that cannot be looked up counts as no file,
  // and nothing is said.
  if (!std::filesystem::exists(path, error)) return {};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) {
    say("cannot read the settings '" + path.string() + "'; going on without them");
    return {};
  }
  const ParsedSettings parsed = ParseLiveSettings(text.str());
  if (!parsed.damage.empty()) {
    say("the settings '" + path.string() + "' are damaged (" + parsed.damage + "); going on without them");
    return {};
  }
  return parsed.settings;
}

void SaveLiveSettings(const std::filesystem::path& path, const LiveSettings& settings,
                      const std::function<void(const std::string&)>& say) {
  std::error_code error;
  // The error is not looked at here: without the folder, the open below fails and that is told.
  std::filesystem::create_directories(path.parent_path(), error);
  const std::filesystem::path temporary = path.string() + ".new";
  {
    // The inner block closes the file before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << FormatLiveSettings(settings);
    // Buffered bytes may fail only when written out, on a full disk for one, so the flush comes
    // before the test.
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(temporary, error);
      say("cannot remember the settings in '" + path.string() + "'");
      return;
    }
  }
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    say("cannot remember the settings in '" + path.string() + "': " + error.message());
  }
}

}  // namespace vortiga
