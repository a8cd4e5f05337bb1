#ifndef BENCH_BESIDE_FLOOR_H_
#define BENCH_BESIDE_FLOOR_H_

#include <benchmark/benchmark.h>
#include <time.h>

#include <string>

namespace bench {

// The whole process's CPU time: the rasteriser's and the pool's threads do part of the work.
inline double ProcessCPUSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs `measured` and `floor` once each a round, which goes first alternating, so that both see
// the same load, and reports the process CPU time of each a round in milliseconds (counters
// "<measured_name>_ms" and "floor_ms") and the first's over the second's ("ratio"). `prepare`
// runs before each measured turn, outside the time taken.
template <typename Prepare, typename Measured, typename Floor>
void RunBesideFloor(benchmark::State& state, const std::string& measured_name, Prepare prepare,
                    Measured measured, Floor floor) {
  double seconds[2] = {0, 0};
  bool measured_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool run_measured = (turn == 0) == measured_first;
      if (run_measured) prepare();
      const double start = ProcessCPUSeconds();
      run_measured ? measured() : floor();
      seconds[run_measured ? 0 : 1] += ProcessCPUSeconds() - start;
    }
    measured_first = !measured_first;
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters[measured_name + "_ms"] = seconds[0] * 1e3 / rounds;
  state.counters["floor_ms"] = seconds[1] * 1e3 / rounds;
  state.counters["ratio"] = seconds[1] > 0 ? seconds[0] / seconds[1] : 0;
}

}  // namespace bench

#endif  // BENCH_BESIDE_FLOOR_H_
