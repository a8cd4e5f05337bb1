// Cost of one hit-test aggregation: 50 frame sinks of 20 regions each, nested three deep
// (the root embeds 7 sinks, each of which embeds 6 more), flattened into 1,001 entries.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "loom/service/hit_test/hit_test_aggregator.h"
#include "loom/service/hit_test/hit_test_aggregator_delegate.h"
#include "loom/service/hit_test/hit_test_test_support.h"
#include "platform/frame/hit_test/hit_test_region_flags.h"

namespace {

constexpr uint32_t kRegionsPerList = 20;
constexpr uint32_t kChildrenOfRoot = 7;
constexpr uint32_t kChildrenOfMiddle = 6;
// A sink outside the tree whose submissions mark the store changed.
constexpr loom::FrameSinkId kBystander(999, 1);

// Counts how often the array it receives moved to new storage.
class CountingDelegate : public loom::HitTestAggregatorDelegate {
 public:
  void OnAggregatedHitTestRegionListUpdated(
      const loom::FrameSinkId&,
      const std::vector<loom::AggregatedHitTestRegion>& regions) override {
    if (regions.data() != last_data_) ++reallocations_;
    last_data_ = regions.data();
    size_ = regions.size();
  }

  int64_t reallocations() const { return reallocations_; }
  size_t size() const { return size_; }

 private:
  const loom::AggregatedHitTestRegion* last_data_ = nullptr;
  int64_t reallocations_ = 0;
  size_t size_ = 0;
};

// A list of `kRegionsPerList` regions whose first ones embed `children`.
loom::HitTestRegionList MakeList(const loom::FrameSinkId& sink,
                                 const std::vector<loom::FrameSinkId>& children) {
  loom::HitTestRegionList list;
  list.bounds = gfx::Rect(0, 0, 1000, 1000);
  for (uint32_t i = 0; i < kRegionsPerList; ++i) {
    loom::HitTestRegion region;
    region.rect = gfx::Rect(static_cast<int>(i) * 10, 0, 10, 10);
    region.transform.Translate(static_cast<float>(i), 0);
    if (i < children.size()) {
      region.flags = loom::kHitTestChildSurface;
      region.frame_sink_id = children[i];
    } else {
      region.frame_sink_id = sink;
    }
    list.regions.push_back(region);
  }
  return list;
}

// Builds the tree and returns the root sink.
loom::FrameSinkId BuildTree(loom::test::HitTestSurfaces* surfaces) {
  const loom::FrameSinkId root(1, 1);
  uint32_t next_client = 2;
  std::vector<loom::FrameSinkId> middles;
  for (uint32_t m = 0; m < kChildrenOfRoot; ++m) {
    const loom::FrameSinkId middle(next_client++, 1);
    std::vector<loom::FrameSinkId> leaves;
    for (uint32_t l = 0; l < kChildrenOfMiddle; ++l) {
      const loom::FrameSinkId leaf(next_client++, 1);
      surfaces->SubmitFrame(leaf, MakeList(leaf, {}));
      leaves.push_back(leaf);
    }
    surfaces->SubmitFrame(middle, MakeList(middle, leaves));
    middles.push_back(middle);
  }
  surfaces->SubmitFrame(root, MakeList(root, middles));
  return root;
}

// What marking the store changed costs by itself, to be taken off the figure below.
void BM_MarkStoreChanged(benchmark::State& state) {
  loom::test::HitTestSurfaces surfaces;
  const loom::SurfaceId bystander = surfaces.SurfaceOf(kBystander);
  const uint64_t frame_index = surfaces.TakeFrameIndex();
  for (auto _ : state)
    surfaces.hit_test_manager().SubmitHitTestRegionList(bystander, frame_index,
                                                        loom::HitTestRegionList());
}
BENCHMARK(BM_MarkStoreChanged);

void BM_Aggregate(benchmark::State& state) {
  loom::test::HitTestSurfaces surfaces;
  const loom::FrameSinkId root = BuildTree(&surfaces);
  const loom::SurfaceId display_surface = surfaces.SurfaceOf(root);
  const loom::SurfaceId bystander = surfaces.SurfaceOf(kBystander);
  const uint64_t frame_index = surfaces.TakeFrameIndex();
  CountingDelegate delegate;
  loom::HitTestAggregator aggregator(&surfaces.hit_test_manager(), &delegate, &surfaces, root, 100,
                                     10000);
  // The first aggregation sizes the array; later ones must reuse it.
  aggregator.Aggregate(display_surface);
  const int64_t first_reallocations = delegate.reallocations();

  for (auto _ : state) {
    surfaces.hit_test_manager().SubmitHitTestRegionList(bystander, frame_index,
                                                        loom::HitTestRegionList());
    aggregator.Aggregate(display_surface);
  }
  state.counters["entries"] = static_cast<double>(delegate.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(delegate.size()));
  state.counters["reallocations"] =
      static_cast<double>(delegate.reallocations() - first_reallocations);
}
BENCHMARK(BM_Aggregate)->Unit(benchmark::kMicrosecond);

}  // namespace
