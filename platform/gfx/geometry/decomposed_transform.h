#ifndef PLATFORM_GFX_GEOMETRY_DECOMPOSED_TRANSFORM_H_
#define PLATFORM_GFX_GEOMETRY_DECOMPOSED_TRANSFORM_H_

#include <string>

#include "platform/gfx/geometry/quaternion.h"

namespace gfx {

// A transform split into parts that interpolate well. Recomposed, the matrix is
// perspective * translate * rotate(quaternion) * skew * scale, where skew is the unit
// upper-triangular matrix with skew[0] at (0, 1), skew[1] at (0, 2) and skew[2] at (1, 2), and
// perspective is the identity with its bottom row replaced.
struct DecomposedTransform {
  double translate[3] = {0, 0, 0};
  double scale[3] = {1, 1, 1};
  double skew[3] = {0, 0, 0};
  double perspective[4] = {0, 0, 0, 1};
  Quaternion quaternion;

  std::string ToString() const;

  friend bool operator==(const DecomposedTransform&, const DecomposedTransform&) = default;
};

// Linear interpolation of translation, scale, skew and perspective, spherical of rotation:
// progress 0 gives `from`, 1 gives `to`.
DecomposedTransform BlendDecomposedTransforms(const DecomposedTransform& to,
                                              const DecomposedTransform& from, double progress);

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_DECOMPOSED_TRANSFORM_H_
