// Cost of one aggregation of a display's surface tree: a root surface embedding 9 child
// surfaces, all merged into the root pass, or a tree of 3 levels (the root embeds 3 surfaces,
// each of which embeds 2) where every other embedding merges and the rest are drawn through
// passes of their own; 2,000 quads in all (200 per surface, in 10 shared quad states; half of them
// textures drawing 50 resources per surface, half solid colours), with only damaged quads
// aggregated, as displays do. Three cases: every surface has a new, wholly damaged frame, none
// has, or one child has. New frames are built and queued outside the
// timed part, so the figure is Aggregate alone (prewalk, resource import of new frames, copy)
// plus destroying the aggregated frame. "allocs_per_aggregation" counts the heap allocations
// of one timed aggregation once the aggregator is warm.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "loom/service/display/display_resource_provider_null.h"
#include "loom/service/display/surface_aggregator.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/callback_helpers.h"
#include "platform/frame/frame/compositor_frame.h"
#include "platform/frame/quads/compositor_render_pass.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "testing/surfaces/null_surface_client.h"

namespace {

// Every allocation of the process goes through the replacements below.
std::atomic<uint64_t> heap_allocations{0};

void* CountedAllocation(size_t size) {
  heap_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  std::abort();
}

}  // namespace

void* operator new(size_t size) { return CountedAllocation(size); }
void* operator new[](size_t size) { return CountedAllocation(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }

namespace loom {
namespace {

constexpr int kSurfaces = 10;
constexpr int kQuadsPerSurface = 200;
constexpr int kStatesPerSurface = 10;
constexpr int kResourcesPerSurface = 50;
constexpr gfx::Size kRootSize(1000, 800);
constexpr gfx::Size kChildSize(300, 200);

enum class Change { kAll, kNone, kOne };
enum class Shape { kFlat, kThreeLevels };

class Tree {
 public:
  explicit Tree(Shape shape) : shape_(shape) {
    for (int i = 0; i < kSurfaces; ++i) {
      const SurfaceId id(FrameSinkId(i + 1, 1),
                         LocalSurfaceId(1, 1, base::UnguessableToken::Create()));
      ids_.push_back(id);
      surfaces_.push_back(manager_.CreateSurface(
          client_.GetWeakPtr(), SurfaceInfo(id, 1.f, i == 0 ? kRootSize : kChildSize)));
    }
    for (int i = kSurfaces - 1; i >= 0; --i) Submit(i);
  }

  // Queues a new frame into surface `i`.
  void Submit(int i) {
    // Each frame sink counts its own frames, so a new frame follows the one drawn.
    std::ignore = surfaces_[i]->QueueFrame(MakeFrame(i), next_index_[i]++,
                                           base::ScopedClosureRunner());
  }

  AggregatedFrame Aggregate() {
    return aggregator_.Aggregate(ids_[0], base::TimeTicks(), gfx::OVERLAY_TRANSFORM_NONE,
                                 gfx::Rect(), -1);
  }

 private:
  CompositorFrame MakeFrame(int i) const {
    const gfx::Size size = i == 0 ? kRootSize : kChildSize;
    CompositorFrame frame;
    frame.metadata.device_scale_factor = 1.f;
    frame.metadata.begin_frame_ack = BeginFrameAck::CreateManualAckWithDamage();
    for (int r = 1; r <= kResourcesPerSurface; ++r) {
      TransferableResource resource;
      resource.id = ResourceId::FromUnsafeValue(r);
      resource.size = gfx::Size(64, 64);
      resource.mailbox_holder.mailbox = gpu::Mailbox::GenerateForSharedImage();
      frame.resource_list.push_back(resource);
    }
    auto pass = CompositorRenderPass::Create(kStatesPerSurface + kSurfaces, kQuadsPerSurface);
    pass->SetNew(CompositorRenderPassId::FromUnsafeValue(1), gfx::Rect(size),
                 gfx::Rect(size), gfx::Transform());
    int quads = 0;
    for (int child = 1; child < kSurfaces; ++child) {
      if (Parent(child) != i) continue;
      SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
      state->SetAll(Placement(child), gfx::Rect(kChildSize), gfx::Rect(kChildSize),
                    gfx::MaskFilterInfo(), std::nullopt, true, 1.f, SkBlendMode::kSrcOver, 0);
      auto* quad = pass->CreateAndAppendDrawQuad<SurfaceDrawQuad>();
      quad->SetNew(state, gfx::Rect(kChildSize), gfx::Rect(kChildSize),
                   SurfaceRange(ids_[child]), SK_ColorWHITE, false);
      quad->allow_merge = shape_ == Shape::kFlat || child % 2 == 1;
      frame.metadata.referenced_surfaces.push_back(SurfaceRange(ids_[child]));
      ++quads;
    }
    static constexpr float kOpacity[4] = {1, 1, 1, 1};
    const int per_state = (kQuadsPerSurface - quads) / kStatesPerSurface;
    for (int s = 0; s < kStatesPerSurface; ++s) {
      SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
      state->SetAll(gfx::Transform::MakeTranslation(s, s), gfx::Rect(size), gfx::Rect(size),
                    gfx::MaskFilterInfo(), std::nullopt, true, 1.f, SkBlendMode::kSrcOver, 0);
      const int count = s + 1 == kStatesPerSurface ? kQuadsPerSurface - quads : per_state;
      for (int q = 0; q < count; ++q, ++quads) {
        const gfx::Rect rect((quads % 10) * 20, (quads / 10 % 10) * 20, 20, 20);
        if (quads % 2 == 0) {
          auto* quad = pass->CreateAndAppendDrawQuad<TextureDrawQuad>();
          quad->SetNew(state, rect, rect, false,
                       ResourceId::FromUnsafeValue(1 + quads / 2 % kResourcesPerSurface), false,
                       gfx::PointF(), gfx::PointF(1, 1), SK_ColorTRANSPARENT, kOpacity, false,
                       false, false, gfx::ProtectedVideoType::kClear);
        } else {
          auto* quad = pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
          quad->SetNew(state, rect, rect, SK_ColorGREEN, false);
        }
      }
    }
    frame.render_pass_list.push_back(std::move(pass));
    return frame;
  }

  // Flat: every child under the root. Three levels: 1 to 3 under the root, 4 to 9 two each
  // under 1 to 3.
  int Parent(int child) const {
    if (shape_ == Shape::kFlat || child <= 3) return 0;
    return 1 + (child - 4) / 2;
  }

  gfx::Transform Placement(int child) const {
    if (Parent(child) != 0) return gfx::Transform::MakeTranslation((child - 4) % 2 * 150, 100);
    // Side by side below the root's own content, in three rows.
    const int slot = child - 1;
    return gfx::Transform::MakeTranslation(10 + slot % 3 * 330, 200 + slot / 3 * 200);
  }

  const Shape shape_;
  NullSurfaceClient client_;
  SurfaceManager manager_{nullptr, std::nullopt};
  DisplayResourceProviderNull provider_;
  SurfaceAggregator aggregator_{&manager_, &provider_, /*aggregate_only_damaged=*/true,
                                /*needs_surface_damage_rect_list=*/false};
  std::vector<SurfaceId> ids_;
  std::vector<Surface*> surfaces_;
  std::vector<uint64_t> next_index_ = std::vector<uint64_t>(kSurfaces, 2);
};

void BM_Aggregate(benchmark::State& state, Shape shape, Change change) {
  Tree tree(shape);
  // Warm: the aggregator knows every surface and its storage has grown.
  for (int i = 0; i < 3; ++i) benchmark::DoNotOptimize(tree.Aggregate());

  uint64_t allocations = 0;
  size_t quads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (change == Change::kAll) {
      for (int i = kSurfaces - 1; i >= 0; --i) tree.Submit(i);
    } else if (change == Change::kOne) {
      tree.Submit(kSurfaces / 2);
    }
    const uint64_t before = heap_allocations.load(std::memory_order_relaxed);
    state.ResumeTiming();
    {
      AggregatedFrame frame = tree.Aggregate();
      quads = 0;
      for (const auto& pass : frame.render_passes) quads += pass->quad_list.size();
      benchmark::DoNotOptimize(frame);
    }
    allocations += heap_allocations.load(std::memory_order_relaxed) - before;
  }
  state.counters["allocs_per_aggregation"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["quads"] = static_cast<double>(quads);
}

BENCHMARK_CAPTURE(BM_Aggregate, everything_changed, Shape::kFlat, Change::kAll)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Aggregate, nothing_changed, Shape::kFlat, Change::kNone)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Aggregate, one_surface_changed, Shape::kFlat, Change::kOne)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Aggregate, three_levels_everything_changed, Shape::kThreeLevels,
                  Change::kAll)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Aggregate, three_levels_nothing_changed, Shape::kThreeLevels,
                  Change::kNone)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Aggregate, three_levels_one_surface_changed, Shape::kThreeLevels,
                  Change::kOne)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loom
