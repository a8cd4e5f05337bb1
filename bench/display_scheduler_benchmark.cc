// Cost of the display scheduler's decision per begin frame: N displays on one thread share one
// begin-frame source. Each round damages every display's root surface, issues one begin frame
// and runs the deadlines, at which each display draws (the draw itself is a stub). The figure
// per display covers taking the begin frame, moving its deadline, choosing the deadline mode,
// starting the deadline timer, running it and acknowledging the frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

#include "loom/service/display/aggregation/display_damage_tracker.h"
#include "loom/service/display/scheduling/display_scheduler.h"
#include "loom/service/display/scheduling/display_scheduler_client.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/frame/frame_deadline.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "testing/begin_frame/manual_begin_frame_source.h"
#include "testing/display/fake_surface_aggregator.h"
#include "testing/surfaces/null_surface_client.h"

namespace loom {
namespace {

constexpr gfx::Size kSize(256, 256);

// Draws successfully and remembers nothing, so that rounds allocate nothing.
class CountingClient : public DisplaySchedulerClient {
 public:
  bool DrawAndSwap(base::TimeTicks, base::TimeTicks) override {
    ++draws;
    return true;
  }
  void DidFinishFrame(const BeginFrameAck&) override { ++acks; }
  base::TimeDelta GetEstimatedDisplayDrawTime(base::TimeDelta, double) const override {
    return base::TimeDelta();
  }
  void OnObservingBeginFrameSourceChanged(bool) override {}

  int64_t draws = 0;
  int64_t acks = 0;
};

// One display: its root surface, damage tracker and scheduler.
struct Display {
  Display(SurfaceManager* manager, BeginFrameSource* source,
          base::SingleThreadTaskRunner* task_runner, const SurfaceId& root_id)
      : tracker(manager, &aggregator), scheduler(source, task_runner, PendingSwapParams(1)) {
    scheduler.SetClient(&client);
    scheduler.SetDamageTracker(&tracker);
    tracker.SetNewRootSurface(root_id);
    scheduler.SetVisible(true);
  }

  FakeSurfaceAggregator aggregator;
  DisplayDamageTracker tracker;
  CountingClient client;
  DisplayScheduler scheduler;
};

CompositorFrame MakeFrame() {
  CompositorFrame frame;
  auto root_pass = CompositorRenderPass::Create();
  root_pass->SetNew(CompositorRenderPassId::FromUnsafeValue(1), gfx::Rect(kSize), gfx::Rect(kSize),
                    gfx::Transform());
  frame.render_pass_list.push_back(std::move(root_pass));
  frame.metadata.device_scale_factor = 1.f;
  frame.metadata.frame_token = 1;
  frame.metadata.deadline =
      FrameDeadline(base::TimeTicks::Now(), 0, BeginFrameArgs::DefaultInterval(), true);
  return frame;
}

void BM_DisplaySchedulerBeginFrame(benchmark::State& state) {
  const int displays = static_cast<int>(state.range(0));
  base::test::TaskEnvironment task_environment(base::test::TaskEnvironment::TimeSource::MOCK_TIME);
  NullSurfaceClient surface_client;
  SurfaceManager manager(nullptr, kDefaultActivationDeadlineInFrames,
                         task_environment.GetMainThreadTaskRunner());
  ManualBeginFrameSource source;
  std::vector<std::unique_ptr<Display>> all;
  for (int i = 0; i < displays; ++i) {
    const SurfaceId root_id(FrameSinkId(i + 1, 1),
                            LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
    Surface* root =
        manager.CreateSurface(surface_client.GetWeakPtr(), SurfaceInfo(root_id, 1.f, kSize))
            .surface;
    std::ignore = root->QueueFrame(MakeFrame(), 1, base::ScopedClosureRunner());
    all.push_back(std::make_unique<Display>(
        &manager, &source, task_environment.GetMainThreadTaskRunner().get(), root_id));
  }

  for (auto _ : state) {
    for (auto& display : all) display->tracker.SetRootSurfaceDamaged();
    source.Tick(task_environment.NowTicks());
    task_environment.RunUntilIdle();
    task_environment.AdvanceClock(BeginFrameArgs::DefaultInterval());
  }

  int64_t draws = 0;
  for (auto& display : all) draws += display->client.draws;
  if (draws != state.iterations() * displays) state.SkipWithError("a display did not draw");
  state.SetItemsProcessed(state.iterations() * displays);
  state.counters["per_decision"] =
      benchmark::Counter(static_cast<double>(state.iterations() * displays),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DisplaySchedulerBeginFrame)->Arg(1)->Arg(16);

}  // namespace
}  // namespace loom
