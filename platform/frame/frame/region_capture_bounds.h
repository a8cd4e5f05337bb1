#ifndef PLATFORM_FRAME_FRAME_REGION_CAPTURE_BOUNDS_H_
#define PLATFORM_FRAME_FRAME_REGION_CAPTURE_BOUNDS_H_

#include "platform/base/containers/flat_map.h"
#include "platform/base/platform_export.h"
#include "platform/base/token.h"
#include "platform/gfx/geometry/rect.h"

namespace loom {

// Where a frame's croppable regions are: the bounds of each crop target, by crop id, in the
// frame's root space.
class LOOM_PLATFORM_EXPORT RegionCaptureBounds {
 public:
  RegionCaptureBounds();
  explicit RegionCaptureBounds(base::flat_map<base::Token, gfx::Rect> bounds);
  RegionCaptureBounds(const RegionCaptureBounds& other);
  RegionCaptureBounds(RegionCaptureBounds&& other);
  RegionCaptureBounds& operator=(const RegionCaptureBounds& other);
  RegionCaptureBounds& operator=(RegionCaptureBounds&& other);
  ~RegionCaptureBounds();

  // A later bound for the same crop id replaces the earlier one.
  void Set(const base::Token& crop_id, const gfx::Rect& bounds);
  void Reset();

  // In ascending crop-id order.
  const base::flat_map<base::Token, gfx::Rect>& bounds() const { return bounds_; }

  friend bool operator==(const RegionCaptureBounds&, const RegionCaptureBounds&) = default;

 private:
  base::flat_map<base::Token, gfx::Rect> bounds_;
};

}  // namespace loom

#endif  // PLATFORM_FRAME_FRAME_REGION_CAPTURE_BOUNDS_H_
