#include "platform/skia/raster/plane_recycler.h"

#include <algorithm>
#include <utility>

namespace skia_raster {
namespace {

// Two I420 reads: one held by its requester while the next is made.
constexpr size_t kKeptPlanes = 6;

}  // namespace

PlaneRecycler::PlaneRecycler() {
  base::AutoLock hold(lock_);
  kept_.reserve(kKeptPlanes);
}

PlaneRecycler::~PlaneRecycler() = default;

std::vector<uint8_t> PlaneRecycler::Take(size_t bytes) {
  std::vector<uint8_t> plane;
  {
    base::AutoLock hold(lock_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->size() != bytes) continue;
      plane = std::move(*it);
      kept_.erase(it);
      break;
    }
  }
  if (plane.size() != bytes) plane.resize(bytes);
  return plane;
}

void PlaneRecycler::Give(std::vector<uint8_t> plane) {
  if (plane.empty()) return;
  base::AutoLock hold(lock_);
  if (kept_.size() < kKeptPlanes) {
    kept_.push_back(std::move(plane));
    return;
  }
  // The oldest goes, so that planes of a size no longer read are not kept for ever.
  std::swap(kept_.front(), plane);
  std::rotate(kept_.begin(), kept_.begin() + 1, kept_.end());
}

}  // namespace skia_raster
