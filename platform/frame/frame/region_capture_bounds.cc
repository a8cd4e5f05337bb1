/*
 * Stores a frame's crop rectangles in a map keyed by crop id, which is filled whole at
 * construction or entry by entry, and emptied by Reset.
 */
#include "platform/frame/frame/region_capture_bounds.h"

#include <utility>

namespace loom {

RegionCaptureBounds::RegionCaptureBounds() = default;
RegionCaptureBounds::RegionCaptureBounds(base::flat_map<base::Token, gfx::Rect> bounds)
    : bounds_(std::move(bounds)) {}
RegionCaptureBounds::RegionCaptureBounds(const RegionCaptureBounds& other) = default;
RegionCaptureBounds::RegionCaptureBounds(RegionCaptureBounds&& other) = default;
RegionCaptureBounds& RegionCaptureBounds::operator=(const RegionCaptureBounds& other) = default;
RegionCaptureBounds& RegionCaptureBounds::operator=(RegionCaptureBounds&& other) = default;
RegionCaptureBounds::~RegionCaptureBounds() = default;

void RegionCaptureBounds::Set(const base::Token& crop_id, const gfx::Rect& bounds) {
  // A plain insert would keep the old rectangle when the crop id is already present.
  bounds_.insert_or_assign(crop_id, bounds);
}

void RegionCaptureBounds::Reset() { bounds_.clear(); }

}  // namespace loom
