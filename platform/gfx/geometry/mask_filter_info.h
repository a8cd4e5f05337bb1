#ifndef PLATFORM_GFX_GEOMETRY_MASK_FILTER_INFO_H_
#define PLATFORM_GFX_GEOMETRY_MASK_FILTER_INFO_H_

#include <string>

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/rrect_f.h"

namespace gfx {

class Transform;

// The mask applied to a layer's content: its rounded-corner bounds.
class LOOM_PLATFORM_EXPORT MaskFilterInfo {
 public:
  MaskFilterInfo() = default;
  explicit MaskFilterInfo(const RRectF& rounded_corner_bounds)
      : rounded_corner_bounds_(rounded_corner_bounds) {}

  const RRectF& rounded_corner_bounds() const { return rounded_corner_bounds_; }
  bool IsEmpty() const { return rounded_corner_bounds_.IsEmpty(); }
  bool HasRoundedCorners() const;

  // Moves the mask into the space that `transform` maps to. Only transforms that keep
  // rectangles axis-aligned, in front of the viewer, can do so: for any other the mask is left
  // alone and false returned.
  bool Transform(const gfx::Transform& transform);

  std::string ToString() const;

  friend bool operator==(const MaskFilterInfo&, const MaskFilterInfo&) = default;

 private:
  RRectF rounded_corner_bounds_;
};

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_MASK_FILTER_INFO_H_
