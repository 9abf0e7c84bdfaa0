// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/cli/time_text.h"

#include <cmath>
#include <cstdio>
#include <numeric>
#include <regex>

#include "host/host_error.h"

namespace vortiga {

namespace {

// Turns typed times and frame rates into numbers, throwing a HostError that names the option when
// the form or range is wrong. A rate is parsed, matched to NTSC if decimal, checked for a zero
// denominator, reduced, and only then held to the range and to this limit. The limit thus applies
// to reduced terms: 3000000/100000 passes as 30/1.
constexpr std::int64_t kMostTerm = (std::int64_t{1} << 20) - 1;

}  // namespace

double ParseTime(const std::string& text, const std::string& option) {
  // Digits only: no sign, no "inf" or "nan", no hex, no spaces.
  static const std::regex seconds("[0-9]+(\\.[0-9]*)?([eE][+-]?[0-9]+)?|\\.[0-9]+([eE][+-]?[0-9]+)?");
  // mm:ss takes any number of minutes; under hours, minutes and seconds stay below 60.
  static const std::regex clock("(?:([0-9]+):([0-5]?[0-9])|([0-9]+)):([0-5]?[0-9](?:\\.[0-9]*)?)");
  std::smatch match;
  double value = 0;
  if (std::regex_match(text, match, seconds)) {
    value = std::strtod(text.c_str(), nullptr);
  } else if (std::regex_match(text, match, clock)) {
    // Groups 1 and 2 are set only for hh:mm:ss and group 3 only for mm:ss; the unset ones count as
    // 0. So "1:02:03.5" gives 3723.5 and "90:05" gives 5405.
    const auto number = [&](std::size_t i) {
      return match[i].matched ? std::strtod(match[i].str().c_str(), nullptr) : 0.0;
    };
    value = number(1) * 3600 + (number(2) + number(3)) * 60 + number(4);
  } else {
    throw HostError(option + " '" + text +
                    "' is not a time: give seconds (such as 90 or 1.5), mm:ss or hh:mm:ss");
  }
  // An exponent such as 1e999 overflows strtod to infinity.
  if (!std::isfinite(value) || value > kLongestSeconds) {
    throw HostError(option + " '" + text + "' is longer than any sound: at most 1000000 hours");
  }
  return value;
}

FrameRate ParseFrameRate(const std::string& text, const std::string& option) {
  static const std::regex fraction("([0-9]{1,7})/([0-9]{1,7})");
  static const std::regex decimal("([0-9]{1,3})(?:\\.([0-9]{1,6}))?");
  std::smatch match;
  FrameRate rate{0, 1};
  if (std::regex_match(text, match, fraction)) {
    rate = {std::stoll(match[1]), std::stoll(match[2])};
  } else if (std::regex_match(text, match, decimal)) {
    const std::string whole = match[1], part = match[2].matched ? match[2].str() : "";
    const auto scale = std::int64_t(std::pow(10, part.size()));
    rate = {std::stoll(whole) * scale + (part.empty() ? 0 : std::stoll(part)), scale};
    // 29.97, 59.94, 23.976 and their kin are the NTSC rates n x 1000/1001.
    const double value = double(rate.num) / double(rate.den);
    const double ntsc = std::round(value * 1.001);
    // "29.97" starts as 2997/100, rounds to 30 and becomes 30000/1001. The second test keeps low
    // whole rates: "5.00" lies within 0.0051 of 5000/1001, but is 5 itself.
    if (!part.empty() && std::abs(ntsc * 1000 / 1001 - value) < 0.0051 && std::abs(ntsc - value) > 0.01) {
      rate = {std::int64_t(ntsc) * 1000, 1001};
    }
  } else {
    throw HostError(option + " '" + text + "' is not a frame rate: give 30, 29.97 or 30000/1001");
  }
  // Must precede the range test, which 0/0 would pass, as both of its comparisons would be 0
  // against 0.
  if (rate.den == 0) throw HostError(option + " '" + text + "' divides by zero");
  const std::int64_t common = std::gcd(rate.num, rate.den);
  if (common > 1) rate = {rate.num / common, rate.den / common};
  if (rate.num < kFewestFps * rate.den || rate.num > kMostFps * rate.den) {
    throw HostError(option + " " + text + " is out of range: " + std::to_string(kFewestFps) + " to " +
                    std::to_string(kMostFps) + " frames a second");
  }
  if (rate.num > kMostTerm || rate.den > kMostTerm) {
    throw HostError(option + " " + text + " is too fine a fraction: numerator and denominator below 1048576");
  }
  return rate;
}

std::string FrameRateText(FrameRate rate) {
  if (rate.den == 1) return std::to_string(rate.num);
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", double(rate.num) / double(rate.den));
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  // Stripping zeros stops at the point, so "30.000" is "30." here.
  if (shown.back() == '.') shown.pop_back();
  return shown;
}

}  // namespace vortiga
