// Cost of one aggregation of a display's surface tree: a root surface embedding 9 child
// surfaces, all merged into the root pass, or a tree of 3 levels (the root embeds 3 surfaces,
// each of which embeds 2) where every other embedding merges and the rest are drawn through
// passes of their own; 2,000 quads in all (200 per surface, in 10 shared quad states; half of them
// textures drawing 50 resources per surface, half solid colours), with only damaged quads
// aggregated, as displays do. Three cases: every surface has a new, wholly damaged frame, none
// has, or one child has. New frames are built and queued outside the timed part, so the figure
// is Aggregate alone (prewalk, resource import of new frames, copy) plus destroying the
// aggregated frame, timed by hand around that call in the thread's CPU time, less what reading
// that clock costs. With nothing changed there is nothing to set up between aggregations, so
// they are timed in batches: each read of that clock is a system call that costs a quarter of
// an aggregation and disturbs the caches the next one uses. A batch counts as that many
// iterations, so the run's length does not grow with it.
// "allocs_per_aggregation" counts the heap allocations of one timed aggregation once the
// aggregator is warm.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "bench/heap_allocation_counter.h"
#include "bench/surface_tree_frame.h"
#include "loom/service/display/aggregation/surface_aggregator.h"
#include "loom/service/display/resources/display_resource_provider_null.h"
#include "loom/service/surfaces/surface.h"
#include "loom/service/surfaces/surface_manager.h"
#include "platform/base/callback_helpers.h"
#include "platform/frame/frame/compositor_frame.h"
#include "testing/surfaces/null_surface_client.h"

namespace loom {
namespace {

using bench::kChildSize;
using bench::kQuadsPerSurface;
using bench::kRootSize;
using bench::kSurfaces;

enum class Change { kAll, kNone, kOne };
enum class Shape { kFlat, kThreeLevels };

class Tree {
 public:
  explicit Tree(Shape shape) : shape_(shape) {
    bench::CreateSurfaceTree(manager_, client_.GetWeakPtr(), &ids_, &surfaces_);
    for (int i = kSurfaces - 1; i >= 0; --i) Submit(i);
  }

  // Queues a new frame into surface `i`.
  void Submit(int i) {
    // Each frame sink counts its own frames, so a new frame follows the one drawn.
    std::ignore =
        surfaces_[i]->QueueFrame(MakeFrame(i), next_index_[i]++, base::ScopedClosureRunner());
  }

  // Aggregates and destroys the frame, as a display does once it has drawn it.
  void Aggregate() {
    AggregatedFrame frame = aggregator_.Aggregate(ids_[0], base::TimeTicks(),
                                                  gfx::OVERLAY_TRANSFORM_NONE, gfx::Rect(), -1);
    last_quads_ = 0;
    for (const auto& pass : frame.render_passes) last_quads_ += pass->quad_list.size();
    benchmark::DoNotOptimize(frame);
  }
  size_t last_quads() const { return last_quads_; }

 private:
  CompositorFrame MakeFrame(int i) const {
    std::vector<bench::EmbeddedChild> children;
    for (int child = 1; child < kSurfaces; ++child) {
      if (Parent(child) != i) continue;
      children.push_back({ids_[child], Placement(child),
                          /*allow_merge=*/shape_ == Shape::kFlat || child % 2 == 1});
    }
    return bench::MakeSurfaceTreeFrame(i == 0 ? kRootSize : kChildSize, children, {});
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
  SurfaceManager manager_{nullptr, std::nullopt, nullptr};
  DisplayResourceProviderNull provider_;
  SurfaceAggregator aggregator_{&manager_, &provider_, /*aggregate_only_damaged=*/true,
                                /*needs_surface_damage_rect_list=*/false};
  std::vector<SurfaceId> ids_;
  std::vector<Surface*> surfaces_;
  std::vector<uint64_t> next_index_ = std::vector<uint64_t>(kSurfaces, 2);
  size_t last_quads_ = 0;
};

double ThreadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What reading the clock adds to an interval: the least of many empty ones.
double ThreadCpuClockCost() {
  double least = 1;
  for (int i = 0; i < 1000; ++i) {
    const double start = ThreadCpuSeconds();
    least = std::min(least, ThreadCpuSeconds() - start);
  }
  return least;
}

void BM_Aggregate(benchmark::State& state, Shape shape, Change change) {
  const int batch = change == Change::kNone ? 50 : 1;
  const double clock_cost = ThreadCpuClockCost();
  Tree tree(shape);
  // Warm: the aggregator knows every surface and its storage has grown.
  for (int i = 0; i < 3; ++i) tree.Aggregate();

  uint64_t allocations = 0;
  size_t quads = 0;
  while (state.KeepRunningBatch(batch)) {
    if (change == Change::kAll) {
      for (int i = kSurfaces - 1; i >= 0; --i) tree.Submit(i);
    } else if (change == Change::kOne) {
      tree.Submit(kSurfaces / 2);
    }
    const uint64_t before = bench::HeapAllocations();
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < batch; ++i) tree.Aggregate();
    const double end = ThreadCpuSeconds();
    allocations += bench::HeapAllocations() - before;
    state.SetIterationTime(end - start - clock_cost);
    quads = tree.last_quads();
  }
  state.counters["allocs_per_aggregation"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["quads"] = static_cast<double>(quads);
}

BENCHMARK_CAPTURE(BM_Aggregate, everything_changed, Shape::kFlat, Change::kAll)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Aggregate, nothing_changed, Shape::kFlat, Change::kNone)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Aggregate, one_surface_changed, Shape::kFlat, Change::kOne)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Aggregate, three_levels_everything_changed, Shape::kThreeLevels, Change::kAll)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Aggregate, three_levels_nothing_changed, Shape::kThreeLevels, Change::kNone)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Aggregate, three_levels_one_surface_changed, Shape::kThreeLevels, Change::kOne)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

}  // namespace
}  // namespace loom
