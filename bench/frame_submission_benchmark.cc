// Cost of one client frame through its frame sink: submission checks, queueing and activation
// into the current surface, release of the previous frame's resources, and the ack that
// carries them back. Frames are built outside the timed part, in batches. Run with 10, 100
// and 1,000 resources per frame; the time per resource should stay flat.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "loom/service/frame_sinks/compositor_frame_sink_support.h"
#include "loom/service/frame_sinks/frame_sink_manager_impl.h"
#include "platform/base/unguessable_token.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/frame/frame_deadline.h"
#include "testing/frame/compositor_frame_builder.h"

namespace loom {
namespace {

constexpr int kFramesPerBatch = 64;
constexpr FrameSinkId kSinkId(1, 1);
constexpr gfx::Size kSize(256, 256);

// A client that only counts what comes back, so the figure is the sink's own cost.
class CountingClient : public wire::CompositorFrameSinkClient {
 public:
  void DidReceiveCompositorFrameAck(std::vector<ReturnedResource> resources) override {
    returned_ += resources.size();
  }
  void OnBeginFrame(BeginFrameArgs, std::map<uint32_t, FrameTimingDetails>) override {}
  void OnBeginFrameSourcePausedChanged(bool) override {}
  void ReturnResources(std::vector<ReturnedResource> resources) override {
    returned_ += resources.size();
  }
  void OnCompositorFrameTransitionDirectiveProcessed(uint32_t) override {}

  size_t returned() const { return returned_; }

 private:
  size_t returned_ = 0;
};

CompositorFrame MakeFrame(uint32_t frame_token,
                          const std::vector<TransferableResource>& resources) {
  return CompositorFrameBuilder(kSize).SetFrameToken(frame_token).SetResources(resources).Build();
}

void BM_SubmitActivateAck(benchmark::State& state) {
  FrameSinkManagerImpl manager{FrameSinkManagerImpl::InitParams()};
  CountingClient client;
  CompositorFrameSinkSupport support(&client, &manager, kSinkId, /*is_root=*/false);
  const LocalSurfaceId local_surface_id(1, 1, base::UnguessableToken::Create());

  // Consecutive frames lend disjoint sets, so each frame's activation returns all of the
  // previous frame's resources.
  const size_t resource_count = static_cast<size_t>(state.range(0));
  std::vector<TransferableResource> resource_sets[2];
  for (size_t set = 0; set < 2; ++set) {
    resource_sets[set].resize(resource_count);
    for (size_t i = 0; i < resource_count; ++i) {
      resource_sets[set][i].id =
          ResourceId::FromUnsafeValue(static_cast<uint32_t>(set * resource_count + i + 1));
    }
  }

  uint32_t frame_token = 1;
  std::vector<CompositorFrame> batch;
  batch.reserve(kFramesPerBatch);
  for (auto _ : state) {
    state.PauseTiming();
    batch.clear();
    for (int i = 0; i < kFramesPerBatch; ++i) {
      batch.push_back(MakeFrame(frame_token, resource_sets[frame_token % 2]));
      ++frame_token;
    }
    state.ResumeTiming();
    for (CompositorFrame& frame : batch) {
      const SubmitResult result = support.MaybeSubmitCompositorFrame(
          local_surface_id, std::move(frame), std::nullopt, 0, {});
      benchmark::DoNotOptimize(result);
      // What the next begin frame would carry to the client.
      benchmark::DoNotOptimize(support.TakeFrameTimingDetailsMap());
    }
  }
  // Every frame but the last came back whole.
  if (client.returned() + resource_count !=
      static_cast<size_t>(state.iterations()) * kFramesPerBatch * resource_count) {
    state.SkipWithError("resources were not returned");
  }
  state.counters["time_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kFramesPerBatch),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Per resource: the part of the cost that should stay flat from 10 to 1,000 resources.
  state.SetItemsProcessed(state.iterations() * kFramesPerBatch *
                          static_cast<int64_t>(resource_count));
}
BENCHMARK(BM_SubmitActivateAck)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
}  // namespace loom
