#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "loom/service/display/aggregation/client_time_scales.h"
#include "testing/frame_sinks/hostile_cases.h"

// Every hostile client beside the good one on every output, on a full-HD display (each client
// half of it), through the running service with the frame-rate limit off. Each row is decided
// on several windows, each a run of the case beside a run of the floor (the first case, a client
// that never sends a frame) on the same output, in turns, the floor re-measured for each window;
// the worst window is reported. The time column is its time per good frame over only the
// stretches in which the hostile client was sent begin frames or had frames taken (its own
// frames drawn in them counted): what it costs while at work. Counters: "x_floor", that over its
// window's floor, the worst of the windows, and "x_floor_median" the median; "windows_at_work",
// the windows in which the hostile client was at work at all (only they are counted: a row in
// which it never was fails, with its figures over every stretch in the message). Of the worst
// window: "all_ms", the time per good frame over every stretch, those in which its sink held
// it back too; "hostile_share", the good frames in the stretches at work over all; "longest_ms",
// the longest gap between good frames; "cpu_ms", the compositor thread's CPU per good frame;
// "hostile_bf" and "hostile_taken", the hostile client's begin frames and frames taken per good
// frame, and "taken_at_work" those taken in the stretches at work per good frame in them;
// "time_scale", how many times its price the display charged the hostile client at the end. A run
// starts once the hostile client has had its say (a begin frame handled and the frame it sent
// taken) and lasts 30 good frames, or until two of its frames were taken if it sends any
// meanwhile. The tests run the same cases small and short; these are the figures.
namespace loom {
namespace {

using Output = HostileClientPipeline::Output;

constexpr gfx::Size kClientSize(960, 1080);
constexpr int kGoodFrames = 30;
// Receiving and drawing the hostile client's frames is what it costs: the run sees some taken.
constexpr int kHostileFrames = 2;
constexpr int kWindows = 5;

HostileRun Run(const HostileCase& c, Output output) {
  return RunBesideTheGoodClient(c, output, kClientSize, kGoodFrames, kHostileFrames);
}

// One window: the case and the floor, in turns whose order alternates between windows.
struct Window {
  HostileRun hostile;
  HostileRun floor;
};

Window RunWindow(const HostileCase& c, Output output, int index) {
  Window window;
  for (int turn = 0; turn < 2; ++turn) {
    const bool hostile_turn = (turn == 0) == (index % 2 == 0);
    (hostile_turn ? window.hostile : window.floor) =
        Run(hostile_turn ? c : HostileCases().front(), output);
  }
  return window;
}

void ReportWorst(benchmark::State& state, const HostileRun& run, std::vector<double> ratios) {
  std::sort(ratios.begin(), ratios.end());
  const int at_work = run.good_frames_while_hostile;
  state.SetIterationTime(run.per_good_frame_while_hostile.InSecondsF());
  state.counters["x_floor"] = ratios.back();
  state.counters["x_floor_median"] = ratios[ratios.size() / 2];
  state.counters["windows_at_work"] = static_cast<double>(ratios.size());
  state.counters["all_ms"] = run.per_good_frame.InMillisecondsF();
  state.counters["hostile_share"] = static_cast<double>(at_work) / run.good_frames;
  state.counters["taken_at_work"] =
      static_cast<double>(run.hostile_frames_taken_while_hostile) / at_work;
  state.counters["longest_ms"] = run.longest_good_frame_gap.InMillisecondsF();
  state.counters["cpu_ms"] = run.compositor_cpu_per_good_frame.InMillisecondsF();
  state.counters["hostile_bf"] = static_cast<double>(run.hostile_begin_frames) / run.good_frames;
  state.counters["hostile_taken"] = static_cast<double>(run.hostile_frames_taken) / run.good_frames;
  state.counters["time_scale"] =
      static_cast<double>(run.hostile_time_scale) / ClientTimeScales::kOne;
}

void RunCase(benchmark::State& state, const HostileCase* c, Output output) {
  for (auto _ : state) {
    std::vector<double> ratios;
    HostileRun worst;
    double worst_ratio = 0;
    std::string held_back;
    for (int index = 0; index < kWindows; ++index) {
      const Window window = RunWindow(*c, output, index);
      for (const HostileRun* run : {&window.hostile, &window.floor}) {
        if (!run->failure.empty()) {
          return state.SkipWithError(("waited in vain for " + run->failure).c_str());
        }
      }
      if (window.floor.good_frames_while_hostile == 0) {
        return state.SkipWithError("the floor's client was never sent a begin frame");
      }
      // Held back throughout: nothing of this window shows what the client costs at work.
      if (window.hostile.good_frames_while_hostile == 0) {
        held_back +=
            " " + std::to_string(window.hostile.per_good_frame / window.floor.per_good_frame);
        continue;
      }
      const double ratio =
          window.hostile.per_good_frame_while_hostile / window.floor.per_good_frame_while_hostile;
      if (ratio > worst_ratio) {
        worst_ratio = ratio;
        worst = window.hostile;
      }
      ratios.push_back(ratio);
    }
    if (ratios.empty()) {
      return state.SkipWithError(("never at work in " + std::to_string(kWindows) +
                                  " windows; every stretch over the floor's:" + held_back)
                                     .c_str());
    }
    ReportWorst(state, worst, std::move(ratios));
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
