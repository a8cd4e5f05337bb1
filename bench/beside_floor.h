#ifndef BENCH_BESIDE_FLOOR_H_
#define BENCH_BESIDE_FLOOR_H_

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bench {

inline double SecondsOn(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The whole process's CPU time: the rasteriser's and the pool's threads do part of the work.
inline double ProcessCPUSeconds() { return SecondsOn(CLOCK_PROCESS_CPUTIME_ID); }

// Runs `measured` and `floor` once each a round, which goes first alternating, so that both see
// the same load, and reports the process CPU time of each a round in milliseconds (counters
// "<measured_name>_ms" and "floor_ms") and the first's over the second's ("ratio", the figure a
// goal is judged by), with the wall-time ratio beside it ("wall_ratio"). `prepare` runs before
// each measured turn, outside the time taken.
template <typename Prepare, typename Measured, typename Floor>
void RunBesideFloor(benchmark::State& state, const std::string& measured_name, Prepare prepare,
                    Measured measured, Floor floor) {
  double seconds[2] = {0, 0};
  double wall[2] = {0, 0};
  bool measured_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool run_measured = (turn == 0) == measured_first;
      if (run_measured) prepare();
      const double start = ProcessCPUSeconds();
      const double wall_start = SecondsOn(CLOCK_MONOTONIC);
      run_measured ? measured() : floor();
      wall[run_measured ? 0 : 1] += SecondsOn(CLOCK_MONOTONIC) - wall_start;
      seconds[run_measured ? 0 : 1] += ProcessCPUSeconds() - start;
    }
    measured_first = !measured_first;
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters[measured_name + "_ms"] = seconds[0] * 1e3 / rounds;
  state.counters["floor_ms"] = seconds[1] * 1e3 / rounds;
  state.counters["ratio"] = seconds[1] > 0 ? seconds[0] / seconds[1] : 0;
  state.counters["wall_ratio"] = wall[1] > 0 ? wall[0] / wall[1] : 0;
}

// Repeats a ratio's benchmark and reports the statistics of its repetitions alone, each
// counter's minimum and maximum among them.
inline void RepeatedRatio(benchmark::internal::Benchmark* benchmark) {
  benchmark->Repetitions(10)
      ->ReportAggregatesOnly()
      ->ComputeStatistics(
          "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
      });
}

}  // namespace bench

#endif  // BENCH_BESIDE_FLOOR_H_
