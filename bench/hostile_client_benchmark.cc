#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "testing/frame_sinks/hostile_cases.h"

// Every hostile client beside the good one on every output, on a full-HD display (each client
// half of it), through the running service with the frame-rate limit off. The time column is the
// time per good frame over only the stretches in which the hostile client was sent begin frames
// or had frames taken (its own frames drawn in them counted): what it costs while at work.
// Counters: "x_floor", that over the floor's on the same output, in the same run, the floor
// being the first case, a client that never sends a frame; "all_ms", the time per good frame
// over every stretch, those in which its sink held it back too; "hostile_share", the good
// frames in the stretches at work over all; "longest_ms", the longest gap between good frames;
// "cpu_ms", the compositor thread's CPU per good frame; "hostile_bf" and "hostile_taken", the
// hostile client's begin frames and frames taken per good frame, and "taken_at_work" those
// taken in the stretches at work per good frame in them. A run starts once the hostile client
// has had its say (a begin frame handled and the frame it sent taken) and lasts 30 good frames,
// or until two of its frames were taken if it sends any meanwhile. The tests run the same cases
// small and short; these are the figures.
namespace loom {
namespace {

using Output = HostileClientPipeline::Output;

constexpr gfx::Size kClientSize(960, 1080);
constexpr int kGoodFrames = 30;
// Receiving and drawing the hostile client's frames is what it costs: the run sees some taken.
constexpr int kHostileFrames = 2;

// The floor's time per good frame on `output`, measured once.
base::TimeDelta FloorOf(Output output) {
  static std::map<Output, base::TimeDelta> floors;
  auto [it, inserted] = floors.try_emplace(output);
  if (inserted) {
    it->second = RunBesideTheGoodClient(HostileCases().front(), output, kClientSize, kGoodFrames,
                                        kHostileFrames)
                     .per_good_frame_while_hostile;
  }
  return it->second;
}

void RunCase(benchmark::State& state, const HostileCase* c, Output output) {
  const base::TimeDelta floor = FloorOf(output);
  for (auto _ : state) {
    const HostileRun run =
        RunBesideTheGoodClient(*c, output, kClientSize, kGoodFrames, kHostileFrames);
    if (!run.failure.empty()) {
      state.SkipWithError(("waited in vain for " + run.failure).c_str());
      return;
    }
    // No stretch at work: the client was held back throughout, and costs what all frames do.
    const int at_work = run.good_frames_while_hostile;
    const base::TimeDelta per_frame = at_work > 0 ? run.per_good_frame_while_hostile
                                                  : run.per_good_frame;
    state.SetIterationTime(per_frame.InSecondsF());
    if (floor.is_positive()) state.counters["x_floor"] = per_frame / floor;
    state.counters["all_ms"] = run.per_good_frame.InMillisecondsF();
    state.counters["hostile_share"] = static_cast<double>(at_work) / run.good_frames;
    state.counters["taken_at_work"] =
        at_work > 0 ? static_cast<double>(run.hostile_frames_taken_while_hostile) / at_work : 0;
    state.counters["longest_ms"] = run.longest_good_frame_gap.InMillisecondsF();
    state.counters["cpu_ms"] = run.compositor_cpu_per_good_frame.InMillisecondsF();
    state.counters["hostile_bf"] = static_cast<double>(run.hostile_begin_frames) / run.good_frames;
    state.counters["hostile_taken"] =
        static_cast<double>(run.hostile_frames_taken) / run.good_frames;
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
  for (const auto& [name, output] :
       {std::pair{"software", Output::kSoftware}, std::pair{"gl", Output::kGL},
        std::pair{"skia", Output::kSkia}}) {
    for (const HostileCase& c : HostileCases()) Register(name, output, c);
    if (output == Output::kSoftware) continue;
    for (const HostileCase& c : GpuHostileCases()) Register(name, output, c);
  }
  return true;
}();

}  // namespace
}  // namespace loom
