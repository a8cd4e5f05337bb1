#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/heap_allocation_counter.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/settings/renderer_settings.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"

// A full-HD frame of one opaque and four translucent full-screen layers from shared memory,
// through the whole software renderer, fully and with a tenth of it damaged. Compare with the
// raw source-over figures of skia_composite_benchmark. "allocs_per_frame" counts the heap
// allocations of one drawn frame once the first is drawn.
namespace loom {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kTranslucentLayers = 4;

RendererSettings PartialSwapSettings(bool partial_swap) {
  RendererSettings settings;
  settings.partial_swap_enabled = partial_swap;
  return settings;
}

class SoftwareFrame {
 public:
  explicit SoftwareFrame(bool partial_swap) : rig_(PartialSwapSettings(partial_swap)) {
    layers_.push_back(Layer(255));
    for (int i = 0; i < kTranslucentLayers; ++i) layers_.push_back(Layer(128));
  }

  void Draw(const gfx::Rect& damage) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(kWidth, kHeight), damage);
    const float vertex_opacity[4] = {1, 1, 1, 1};
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
      SharedQuadState* state = root->CreateAndAppendSharedQuadState();
      const gfx::Rect rect(kWidth, kHeight);
      state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                    it == layers_.rend() - 1, 1.0f, SkBlendMode::kSrcOver, 0);
      auto* quad = root->CreateAndAppendDrawQuad<TextureDrawQuad>();
      quad->SetNew(state, rect, rect, it != layers_.rend() - 1, *it, true, gfx::PointF(),
                   gfx::PointF(1, 1), SK_ColorTRANSPARENT, vertex_opacity, false, true, false,
                   gfx::ProtectedVideoType::kClear);
    }
    rig_.DrawAndSwap(&passes, gfx::Size(kWidth, kHeight));
  }

 private:
  // A premultiplied layer of `alpha` with a gradient, so that no row is uniform.
  ResourceId Layer(uint32_t alpha) {
    return rig_.ImportSoftwareResource(gfx::Size(kWidth, kHeight), [alpha](int x, int y) {
      const uint32_t r = (x * alpha / kWidth) & 0xFF;
      const uint32_t g = (y * alpha / kHeight) & 0xFF;
      return (alpha << 24) | (r << 16) | (g << 8) | (alpha / 2);
    });
  }

  base::test::TaskEnvironment task_environment_;
  SoftwareRendererRig rig_;
  std::vector<ResourceId> layers_;
};

void BM_SoftwareRenderer_FullFrame(benchmark::State& state) {
  SoftwareFrame frame(/*partial_swap=*/false);
  frame.Draw(gfx::Rect(kWidth, kHeight));
  const uint64_t before = bench::HeapAllocations();
  for (auto _ : state) frame.Draw(gfx::Rect(kWidth, kHeight));
  state.counters["allocs_per_frame"] = static_cast<double>(bench::HeapAllocations() - before) /
                                       static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_SoftwareRenderer_FullFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 607 x 342 damage rectangle: 10 % of the frame.
void BM_SoftwareRenderer_TenPercentDamage(benchmark::State& state) {
  SoftwareFrame frame(/*partial_swap=*/true);
  frame.Draw(gfx::Rect(kWidth, kHeight));
  const gfx::Rect damage(400, 300, 607, 342);
  for (auto _ : state) frame.Draw(damage);
  state.SetItemsProcessed(state.iterations() * int64_t{damage.width()} * damage.height());
}
BENCHMARK(BM_SoftwareRenderer_TenPercentDamage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace loom
