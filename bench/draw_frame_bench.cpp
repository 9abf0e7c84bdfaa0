// SPDX-License-Identifier: GPL-2.0-or-later
// DrawFrame against its two yardsticks, at the sizes a player hands us.
//
// For every size, with rings off and with both groups at full reach and
// depth: the module's DrawFrame, the direct transcription of the frame's
// algorithms (bench/direct_frame.h) and the replay of the frame's recorded
// word operations (bench/replay.h), all in one run. After Google
// Benchmark's own lines comes one table of the fastest repetitions; with
// --export=DIR the snapshots and the native figures are also written there,
// for scripts/bench-wine to time the Windows build against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/direct_frame.h"
#include "bench/music_snapshot.h"
#include "bench/replay.h"
#include "visualizer/draw_frame.h"

namespace {

struct FrameCase {
  std::int32_t width, height, pitch;
  bool rings;
  std::string Name() const {
    return std::to_string(width) + "x" + std::to_string(height) + (rings ? "/rings" : "/no-rings");
  }
};

std::vector<FrameCase> Cases() {
  std::vector<FrameCase> cases;
  const std::int32_t sizes[][2] = {{320, 240}, {640, 480}, {1280, 720}, {1920, 1080}, {3840, 2160}};
  for (const auto& size : sizes) {
    for (bool rings : {false, true}) cases.push_back({size[0], size[1], size[0] + 8, rings});
  }
  return cases;
}

std::vector<std::uint32_t> Buffer(const FrameCase& c) {
  return std::vector<std::uint32_t>(std::size_t(c.height) * std::size_t(c.pitch), 0u);
}

void Tuned(benchmark::State& state, FrameCase c) {
  const AudioSnapshot snapshot = MusicLikeSnapshot(c.rings);
  std::vector<std::uint32_t> pixels = Buffer(c);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrawFrame(pixels.data(), c.width, c.height, c.pitch, &snapshot));
    benchmark::ClobberMemory();
  }
}

void Direct(benchmark::State& state, FrameCase c) {
  const AudioSnapshot snapshot = MusicLikeSnapshot(c.rings);
  std::vector<std::uint32_t> pixels = Buffer(c);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        direct::DrawFrame(direct::MemorySink{pixels.data()}, c.width, c.height, c.pitch, &snapshot));
    benchmark::ClobberMemory();
  }
}

void ReplayFloor(benchmark::State& state, FrameCase c) {
  const std::vector<direct::WordOp> ops = RecordFrame(c.width, c.height, c.pitch, MusicLikeSnapshot(c.rings));
  std::vector<std::uint32_t> pixels = Buffer(c);
  for (auto _ : state) {
    Replay(pixels.data(), ops);
    benchmark::ClobberMemory();
  }
  state.counters["points"] = double(ops.size());
}

struct Kind {
  const char* name;
  void (*run)(benchmark::State&, FrameCase);
};
const Kind kKinds[] = {{"tuned", Tuned}, {"direct", Direct}, {"replay", ReplayFloor}};

// The machines are shared and noise only ever adds time, so the table takes
// each benchmark's fastest repetition.
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

// Google Benchmark's console output, plus the fastest time of every run kept by name.
class FastestCollector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> nanoseconds;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" && !run.error_occurred) {
        nanoseconds[run.run_name.function_name] =
            run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
  }
};

struct Row {
  FrameCase c;
  double tuned, direct, replay;
  std::size_t points;
};

void PrintTable(const std::vector<Row>& rows) {
  std::printf("\nDrawFrame per frame, fastest of 9 interleaved repetitions in one run (pitch = width + 8)\n");
  std::printf("%-22s %10s %10s %10s %9s %8s %14s %14s\n", "frame", "tuned us", "direct us", "replay us",
              "points", "ns/point", "direct/tuned", "tuned/replay");
  for (const Row& r : rows) {
    std::printf("%-22s %10.1f %10.1f %10.1f %9zu %8.2f %13.2fx %13.2fx\n", r.c.Name().c_str(), r.tuned / 1e3,
                r.direct / 1e3, r.replay / 1e3, r.points, r.points ? r.tuned / double(r.points) : 0.0,
                r.direct / r.tuned, r.tuned / r.replay);
  }
  std::printf(
      "targets with rings: tuned/replay <= 0.8 at 640x480 and 1280x720, <= 0.5 at 1920x1080 and "
      "3840x2160; direct/tuned >= 1.5 everywhere\n");
}

// What scripts/bench-wine needs: the snapshots and, per case, the native figures.
void Export(const std::filesystem::path& dir, const std::vector<Row>& rows) {
  std::filesystem::create_directories(dir);
  for (bool rings : {false, true}) {
    const AudioSnapshot snapshot = MusicLikeSnapshot(rings);
    std::ofstream(dir / (rings ? "rings.snap" : "no-rings.snap"), std::ios::binary)
        .write(reinterpret_cast<const char*>(&snapshot), sizeof snapshot);
  }
  std::ofstream cases(dir / "cases.txt");
  cases << "# width height pitch snapshot points tuned-ns-per-frame\n";
  for (const Row& r : rows) {
    cases << r.c.width << ' ' << r.c.height << ' ' << r.c.pitch << ' ' << (r.c.rings ? "rings" : "no-rings")
          << ".snap " << r.points << ' ' << r.tuned << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string exportDir;
  // The machines are shared: repetitions of the three kinds interleaved at
  // random let a noisy moment hit them alike, which keeps the ratios fair.
  // A flag on the command line still overrides this.
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args{argv[0], interleave};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--export=", 9) == 0) {
      exportDir = argv[i] + 9;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  const std::vector<FrameCase> cases = Cases();
  for (const FrameCase& c : cases) {
    for (const Kind& kind : kKinds) {
      benchmark::RegisterBenchmark(("Frame/" + c.Name() + "/" + kind.name).c_str(), kind.run, c)
          ->Unit(benchmark::kMicrosecond)
          ->MinTime(0.05)
          ->Repetitions(9)
          ->ComputeStatistics("min", Fastest)
          ->ReportAggregatesOnly(true);
    }
  }

  FastestCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  std::vector<Row> rows;
  for (const FrameCase& c : cases) {
    const std::string name = "Frame/" + c.Name() + "/";
    if (!collector.nanoseconds.count(name + "tuned") || !collector.nanoseconds.count(name + "direct") ||
        !collector.nanoseconds.count(name + "replay")) {
      continue;  // filtered out
    }
    const std::size_t points = RecordFrame(c.width, c.height, c.pitch, MusicLikeSnapshot(c.rings)).size();
    rows.push_back({c, collector.nanoseconds[name + "tuned"], collector.nanoseconds[name + "direct"],
                    collector.nanoseconds[name + "replay"], points});
  }
  if (!rows.empty()) PrintTable(rows);
  if (!exportDir.empty()) Export(exportDir, rows);
  return 0;
}
