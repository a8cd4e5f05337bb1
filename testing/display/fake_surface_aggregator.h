#ifndef TESTING_DISPLAY_FAKE_SURFACE_AGGREGATOR_H_
#define TESTING_DISPLAY_FAKE_SURFACE_AGGREGATOR_H_

#include <cstdint>
#include <vector>

#include "loom/service/display/aggregation/surface_aggregator_base.h"
#include "platform/base/containers/flat_set.h"

namespace loom {

// An aggregator stand-in: tests say which surfaces the last aggregation drew and whose damage
// reaches the display; it records what it was asked.
class FakeSurfaceAggregator : public SurfaceAggregatorBase {
 public:
  FakeSurfaceAggregator();
  FakeSurfaceAggregator(const FakeSurfaceAggregator&) = delete;
  FakeSurfaceAggregator& operator=(const FakeSurfaceAggregator&) = delete;
  ~FakeSurfaceAggregator() override;

  // Marks the surface drawn by the last aggregation; its damage then reaches the display.
  void AddDrawnSurface(const SurfaceId& surface_id, uint64_t frame_index = 1);
  void ClearDrawnSurfaces() { drawn_surfaces_.clear(); }

  const std::vector<SurfaceId>& released_surfaces() const { return released_surfaces_; }
  const std::vector<SurfaceId>& damage_queries() const { return damage_queries_; }

  // SurfaceAggregatorBase:
  const SurfaceIndexMap& previous_contained_surfaces() const override { return drawn_surfaces_; }
  bool NotifySurfaceDamageAndCheckForDisplayDamage(const SurfaceId& surface_id) override;
  void ReleaseResources(const SurfaceId& surface_id) override;

 private:
  SurfaceIndexMap drawn_surfaces_;
  std::vector<SurfaceId> released_surfaces_;
  std::vector<SurfaceId> damage_queries_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_FAKE_SURFACE_AGGREGATOR_H_
