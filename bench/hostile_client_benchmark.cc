#include <benchmark/benchmark.h>

#include <string>

#include "testing/frame_sinks/hostile_cases.h"

// Every hostile client beside the good one on every output, on a full-HD display (each client
// half of it), through the running service with the frame-rate limit off: the time per good
// frame, its longest gap, the compositor thread's CPU per good frame and how much of the hostile
// client the service took. The tests run the same cases small and short; these are the figures.
namespace loom {
namespace {

using Output = HostileClientPipeline::Output;

constexpr gfx::Size kClientSize(960, 1080);
constexpr int kGoodFrames = 30;

void RunCase(benchmark::State& state, const HostileCase* c, Output output) {
  for (auto _ : state) {
    const HostileRun run = RunBesideTheGoodClient(*c, output, kClientSize, kGoodFrames);
    if (!run.failure.empty()) {
      state.SkipWithError(("waited in vain for " + run.failure).c_str());
      return;
    }
    state.SetIterationTime(run.per_good_frame.InSecondsF());
    state.counters["longest_ms"] = run.longest_good_frame_gap.InMillisecondsF();
    state.counters["cpu_ms"] = run.compositor_cpu_per_good_frame.InMillisecondsF();
    state.counters["hostile_bf"] =
        static_cast<double>(run.hostile_begin_frames) / kGoodFrames;
    state.counters["hostile_taken"] =
        static_cast<double>(run.hostile_frames_taken) / kGoodFrames;
  }
}

void Register(const char* output_name, Output output, const HostileCase& c) {
  benchmark::RegisterBenchmark((std::string(output_name) + "/" + c.what).c_str(), RunCase, &c,
                               output)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

const bool kRegistered = [] {
  for (const auto& [name, output] : {std::pair{"software", Output::kSoftware},
                                     std::pair{"gl", Output::kGL}, std::pair{"skia", Output::kSkia}}) {
    for (const HostileCase& c : HostileCases()) Register(name, output, c);
    if (output == Output::kSoftware) continue;
    for (const HostileCase& c : GpuHostileCases()) Register(name, output, c);
  }
  return true;
}();

}  // namespace
}  // namespace loom
