#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "loom/service/display/display_resource_provider_software.h"
#include "loom/service/display/overlay_processor_stub.h"
#include "loom/service/display/software_output_device.h"
#include "loom/service/display/software_renderer.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/memory/read_only_shared_memory_region.h"
#include "platform/base/test/task_environment.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "testing/display/fake_shared_bitmap_manager.h"
#include "testing/display/fake_software_output_surface.h"
#include "testing/display/render_pass_test_util.h"

// A full-HD frame of one opaque and four translucent full-screen layers from shared memory,
// through the whole software renderer, fully and with a tenth of it damaged. Compare with the
// raw source-over figures of skia_composite_benchmark.
namespace loom {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kTranslucentLayers = 4;

class SoftwareFrame {
 public:
  explicit SoftwareFrame(bool partial_swap)
      : output_(std::make_unique<SoftwareOutputDevice>()),
        resource_provider_(&shared_bitmaps_),
        renderer_(&settings_, &debug_settings_, &output_, &resource_provider_,
                  &overlay_processor_) {
    settings_.partial_swap_enabled = partial_swap;
    renderer_.Initialize();
    renderer_.SetVisible(true);
    child_ = resource_provider_.CreateChild(base::DoNothing(), {});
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
    renderer_.DecideRenderPassAllocationsForFrame(passes);
    renderer_.DrawFrame(&passes, 1.0f, gfx::Size(kWidth, kHeight), gfx::DisplayColorSpaces(), {});
    renderer_.SwapBuffers({});
  }

 private:
  // A premultiplied layer of `alpha` with a gradient, so that no row is uniform.
  ResourceId Layer(uint32_t alpha) {
    base::MappedReadOnlyRegion shm =
        base::ReadOnlySharedMemoryRegion::Create(size_t{kWidth} * kHeight * 4);
    auto* pixels = static_cast<uint32_t*>(shm.mapping.memory());
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t r = (x * alpha / kWidth) & 0xFF;
        const uint32_t g = (y * alpha / kHeight) & 0xFF;
        pixels[y * kWidth + x] = (alpha << 24) | (r << 16) | (g << 8) | (alpha / 2);
      }
    }
    const gpu::Mailbox mailbox = SharedBitmap::GenerateId();
    (void)shared_bitmaps_.ChildAllocatedSharedBitmap(shm.region.Map(), mailbox);
    TransferableResource resource;
    resource.id = ResourceId::FromUnsafeValue(static_cast<uint32_t>(layers_.size() + 1));
    resource.is_software = true;
    resource.size = gfx::Size(kWidth, kHeight);
    resource.format = RGBA_8888;
    resource.mailbox_holder.mailbox = mailbox;
    resource_provider_.ReceiveFromChild(child_, {resource});
    return resource_provider_.GetChildToParentMap(child_).at(resource.id);
  }

  base::test::TaskEnvironment task_environment_;
  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  FakeSoftwareOutputSurface output_;
  FakeSharedBitmapManager shared_bitmaps_;
  DisplayResourceProviderSoftware resource_provider_;
  OverlayProcessorStub overlay_processor_;
  SoftwareRenderer renderer_;
  int child_ = 0;
  std::vector<ResourceId> layers_;
};

void BM_SoftwareRenderer_FullFrame(benchmark::State& state) {
  SoftwareFrame frame(/*partial_swap=*/false);
  for (auto _ : state) frame.Draw(gfx::Rect(kWidth, kHeight));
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
