/*
 * Answers damage and containment questions from a map the test fills, and logs the surfaces it was
 * asked about or told to release.
 */
#include "testing/display/fake_surface_aggregator.h"

namespace loom {

FakeSurfaceAggregator::FakeSurfaceAggregator() = default;

FakeSurfaceAggregator::~FakeSurfaceAggregator() = default;

void FakeSurfaceAggregator::AddDrawnSurface(const SurfaceId& surface_id, uint64_t frame_index) {
  drawn_surfaces_[surface_id] = frame_index;
}

bool FakeSurfaceAggregator::NotifySurfaceDamageAndCheckForDisplayDamage(
    const SurfaceId& surface_id) {
  // Logged before the answer, so surfaces that were not drawn appear too.
  damage_queries_.push_back(surface_id);
  return drawn_surfaces_.contains(surface_id);
}

void FakeSurfaceAggregator::ReleaseResources(const SurfaceId& surface_id) {
  released_surfaces_.push_back(surface_id);
}

}  // namespace loom
