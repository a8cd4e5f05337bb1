/*
 * Prints a decomposed transform and blends two of them part by part. The array parts go through
 * one linear helper, while the rotation is left to the quaternion's own spherical blend.
 */
#include "platform/gfx/geometry/decomposed_transform.h"

#include <cstdio>

namespace gfx {
namespace {

// N is deduced from all three arrays, so parts of different lengths do not compile. Nothing clamps
// progress: from 10 to 20, 0.25 gives 12.5 and 1.5 extrapolates to 25.
template <int N>
void Blend(const double (&to)[N], const double (&from)[N], double progress, double (&out)[N]) {
  for (int i = 0; i < N; ++i) out[i] = from[i] + (to[i] - from[i]) * progress;
}

}  // namespace

std::string DecomposedTransform::ToString() const {
  char text[512];
  std::snprintf(text, sizeof(text),
                "translate: %g %g %g\nscale: %g %g %g\nskew: %g %g %g\n"
                "perspective: %g %g %g %g\nquaternion: %s",
                translate[0], translate[1], translate[2], scale[0], scale[1], scale[2], skew[0],
                skew[1], skew[2], perspective[0], perspective[1], perspective[2], perspective[3],
                quaternion.ToString().c_str());
  return text;
}

DecomposedTransform BlendDecomposedTransforms(const DecomposedTransform& to,
                                              const DecomposedTransform& from, double progress) {
  DecomposedTransform out;
  Blend(to.translate, from.translate, progress, out.translate);
  Blend(to.scale, from.scale, progress, out.scale);
  Blend(to.skew, from.skew, progress, out.skew);
  Blend(to.perspective, from.perspective, progress, out.perspective);
  // Called on `from`, so that progress runs the same way as in the linear parts.
  out.quaternion = from.quaternion.Slerp(to.quaternion, progress);
  return out;
}

}  // namespace gfx
