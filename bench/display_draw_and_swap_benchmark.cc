// Cost of one whole draw and swap of a display with the null renderer: a root surface embedding
// 9 child surfaces, 2,000 quads in all (200 per surface in 10 shared quad states, half textures,
// half solid colours, overlapping so that overdraw removal has work), every surface with a new,
// wholly damaged frame each time. New frames are queued outside the timed part; the swap is
// acknowledged and presented inside it, as an output surface would. A second figure runs the
// same three stages by hand on the same tree and reports the share of each in the total:
// aggregation, overdraw removal, and the renderer's walk of passes and quads.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bench/surface_tree_frame.h"
#include "loom/service/display/damage/overdraw_removal.h"
#include "loom/service/display/display.h"
#include "loom/service/display/display_client.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "loom/service/display/renderer/null_renderer.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "testing/display/fake_output_surface.h"
#include "testing/surfaces/null_surface_client.h"

namespace loom {
namespace {

using bench::kChildSize;
using bench::kRootSize;
using bench::kSurfaces;

class NullDisplayClient : public DisplayClient {
 public:
  void DisplayOutputSurfaceLost() override {}
  void DisplayWillDrawAndSwap(bool, AggregatedRenderPassList*) override {}
  void DisplayDidDrawAndSwap() override {}
  void DisplayDidReceiveCALayerParams(const gfx::CALayerParams&) override {}
  void DisplayDidCompleteSwapWithSize(const gfx::Size&) override {}
  void SetWideColorEnabled(bool) override {}
  void SetPreferredFrameInterval(base::TimeDelta) override {}
  base::TimeDelta GetPreferredFrameIntervalForFrameSinkId(const FrameSinkId&,
                                                          wire::CompositorFrameSinkType*) override {
    return base::TimeDelta::Max();
  }
};

// The surfaces, and a display showing the root one with a null renderer that walks every pass.
class Scene {
 public:
  Scene() {
    bench::CreateSurfaceTree(manager_, client_.GetWeakPtr(), &ids_, &surfaces_);
    std::vector<SurfaceReference> references = {
        SurfaceReference(manager_.GetRootSurfaceId(), ids_[0])};
    for (int i = 1; i < kSurfaces; ++i) references.emplace_back(ids_[0], ids_[i]);
    manager_.AddSurfaceReferences(references);

    display_ =
        std::make_unique<Display>(nullptr, settings_, &debug_settings_, ids_[0].frame_sink_id(),
                                  nullptr, std::make_unique<FakeOutputSurface>(),
                                  std::make_unique<OverlayProcessorStub>(), nullptr, nullptr);
    display_->SetRendererFactoryForTesting(base::BindOnce(
        [](const RendererSettings* settings, const DebugRendererSettings* debug_settings,
           OutputSurface* output_surface, DisplayResourceProvider* resource_provider,
           OverlayProcessorInterface* overlay_processor) -> std::unique_ptr<DirectRenderer> {
          return std::make_unique<NullRenderer>(settings, debug_settings, output_surface,
                                                resource_provider, overlay_processor);
        },
        &settings_, &debug_settings_));
    display_->Initialize(&display_client_, &manager_);
    display_->SetLocalSurfaceId(ids_[0].local_surface_id(), 1.f);
    display_->Resize(kRootSize);
    display_->SetVisible(true);
  }

  void SubmitAll() {
    for (int i = kSurfaces - 1; i >= 0; --i) {
      std::ignore =
          surfaces_[i]->QueueFrame(MakeFrame(i), next_index_[i]++, base::ScopedClosureRunner());
    }
  }

  // A few frames first, so that the timed ones find every pool and list at its size.
  void WarmUp() {
    for (int i = 0; i < 3; ++i) {
      SubmitAll();
      DrawAndSwap();
    }
  }

  // One pass of the display, with the output's answers to its swap.
  void DrawAndSwap() {
    const base::TimeTicks now = base::TimeTicks::Now();
    display_->DrawAndSwap(now, now);
    gfx::SwapTimings timings;
    timings.swap_start = timings.swap_end = base::TimeTicks::Now();
    display_->DidReceiveSwapBuffersAck(timings, gfx::GpuFenceHandle());
    display_->DidReceivePresentationFeedback(
        gfx::PresentationFeedback(base::TimeTicks::Now(), base::Milliseconds(16), 0));
  }

  Display& display() { return *display_; }
  const SurfaceId& root_id() const { return ids_[0]; }
  const RendererSettings& settings() const { return settings_; }

 private:
  CompositorFrame MakeFrame(int i) const {
    std::vector<bench::EmbeddedChild> children;
    for (int child = 1; i == 0 && child < kSurfaces; ++child) {
      const int slot = child - 1;
      children.push_back({ids_[child], gfx::Transform::MakeTranslation(10 + slot % 3 * 330,
                                                                       200 + slot / 3 * 200)});
    }
    // Larger quads and states further apart overlap, so overdraw removal has work.
    return bench::MakeSurfaceTreeFrame(i == 0 ? kRootSize : kChildSize, children,
                                       {.quad_side = 30, .state_step = gfx::Vector2d(7, 5)});
  }

  NullSurfaceClient client_;
  SurfaceManager manager_{nullptr, std::nullopt, nullptr};
  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  NullDisplayClient display_client_;
  std::unique_ptr<Display> display_;
  std::vector<SurfaceId> ids_;
  std::vector<Surface*> surfaces_;
  std::vector<uint64_t> next_index_ = std::vector<uint64_t>(kSurfaces, 2);
};

void BM_DrawAndSwap(benchmark::State& state) {
  Scene scene;
  scene.WarmUp();
  for (auto _ : state) {
    state.PauseTiming();
    scene.SubmitAll();
    state.ResumeTiming();
    scene.DrawAndSwap();
  }
}
BENCHMARK(BM_DrawAndSwap)->Unit(benchmark::kMicrosecond);

// The same stages as the display runs them, timed one by one.
void BM_DrawAndSwapStages(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Scene scene;
  Display& display = scene.display();
  DirectRenderer* renderer = display.renderer_for_testing();
  std::chrono::nanoseconds aggregate{0}, overdraw{0}, walk{0};
  scene.WarmUp();
  for (auto _ : state) {
    state.PauseTiming();
    scene.SubmitAll();
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    AggregatedFrame frame = display.aggregator_for_testing()->Aggregate(
        scene.root_id(), base::TimeTicks::Now(), gfx::OVERLAY_TRANSFORM_NONE, gfx::Rect(), 1);
    const Clock::time_point aggregated = Clock::now();
    display.RemoveOverdrawQuads(&frame);
    const Clock::time_point overdraw_removed = Clock::now();
    renderer->DecideRenderPassAllocationsForFrame(frame.render_passes);
    renderer->DrawFrame(&frame.render_passes, 1.f, kRootSize, gfx::DisplayColorSpaces(),
                        std::move(frame.surface_damage_rects));
    const Clock::time_point walked = Clock::now();
    aggregate += aggregated - start;
    overdraw += overdraw_removed - aggregated;
    walk += walked - overdraw_removed;
  }
  const double total = static_cast<double>((aggregate + overdraw + walk).count());
  state.counters["aggregation_share"] = static_cast<double>(aggregate.count()) / total;
  state.counters["overdraw_removal_share"] = static_cast<double>(overdraw.count()) / total;
  state.counters["renderer_walk_share"] = static_cast<double>(walk.count()) / total;
}
BENCHMARK(BM_DrawAndSwapStages)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loom
