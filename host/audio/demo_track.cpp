// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/demo_track.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vortiga {

namespace {

constexpr double kTau = 2 * std::numbers::pi;
constexpr double kBeat = 0.5;  // seconds

double NoteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// White noise that depends on the sample index alone.
double Noise(std::int64_t index) {
  auto x = std::uint64_t(index) * 0x9E3779B97F4A7C15ull;
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  return double(x >> 11) / double(1ull << 52) - 1.0;
}

// A kick: a sine falling from 150 to 45 Hz, gone after a quarter second.
double Kick(double sinceBeat) {
  const double drop = 0.035;
  const double phase = kTau * (45 * sinceBeat + 105 * drop * (1 - std::exp(-sinceBeat / drop)));
  return std::sin(phase) * std::exp(-sinceBeat / 0.12);
}

// Four bars each of A, F, C and G minor-ish roots, two octaves down.
int ChordRoot(double t) {
  static constexpr int kRoots[] = {-24, -28, -21, -26};
  return kRoots[int(t / (4 * 4 * kBeat)) % 4];
}

double Bass(double t) {
  const double eighth = kBeat / 2;
  const double since = std::fmod(t, eighth);
  const double hz = NoteHz(ChordRoot(t) - 12 + (int(t / eighth) % 4 == 3 ? 12 : 0));
  const double phase = kTau * hz * since;
  const double tone = std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase);
  return tone * std::exp(-since / 0.09);
}

double Pad(double t) {
  const int root = ChordRoot(t) + 12;
  double sum = 0;
  for (int interval : {0, 3, 7, 10}) sum += std::sin(kTau * NoteHz(root + interval) * t);
  const double swell = 0.6 + 0.4 * std::sin(kTau * t / (8 * kBeat));
  return sum * swell / 4;
}

double Arpeggio(double t) {
  static constexpr int kSteps[] = {0, 7, 12, 15, 19, 15, 12, 7};
  const double sixteenth = kBeat / 4;
  const int step = int(t / sixteenth);
  const double since = t - step * sixteenth;
  const double hz = NoteHz(ChordRoot(t) + 24 + kSteps[step % 8]);
  return std::sin(kTau * hz * since) * std::exp(-since / 0.05);
}

// A sine whose pitch moves exponentially from `from` to `to` Hz over `span`
// seconds, then starts again; the phase is the integral of the pitch.
double Sweep(double t, double from, double to, double span) {
  const double since = std::fmod(t, span);
  const double k = std::log(to / from) / span;
  const double phase = kTau * from * (std::exp(k * since) - 1) / k;
  const double fade = std::sin(std::numbers::pi * since / span);
  return std::sin(phase) * fade * fade;
}

}  // namespace

void SynthesizeDemo(std::int64_t first, std::span<float> left, std::span<float> right) {
  for (std::size_t i = 0; i < left.size(); ++i) {
    const std::int64_t index = first + std::int64_t(i);
    const double t = double(index) / double(kDemoRate);
    const double sinceBeat = std::fmod(t, kBeat);
    const double sinceOffbeat = std::fmod(t + kBeat / 2, kBeat);
    const double kick = Kick(sinceBeat);
    const double hat = Noise(index) * std::exp(-sinceOffbeat / 0.03);
    const double l = 0.55 * kick + 0.35 * Bass(t) + 0.18 * Pad(t) + 0.12 * Sweep(t, 200, 3200, 4.0);
    const double r = 0.55 * kick + 0.18 * hat + 0.2 * Arpeggio(t) + 0.12 * Sweep(t + 2.0, 3200, 200, 4.0) +
                     0.1 * Pad(t + 0.01);
    // A gentle fade in and out, and a soft limit that never clips.
    const double edge = std::min({1.0, t / 0.5, double(kDemoFrames) / double(kDemoRate) - t});
    left[i] = float(std::tanh(l * edge));
    right[i] = float(std::tanh(r * edge));
  }
}

}  // namespace vortiga
