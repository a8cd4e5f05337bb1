#ifndef PLATFORM_GFX_COLOR_PRIMARIES_H_
#define PLATFORM_GFX_COLOR_PRIMARIES_H_

#include <array>
#include <optional>

#include "platform/base/platform_export.h"
#include "platform/gfx/color_space.h"

namespace gfx {

// Row-major 3x3 matrices in double, so that composing them loses nothing a float would keep.
using ColorMatrix3 = std::array<double, 9>;

inline constexpr ColorMatrix3 kIdentityColorMatrix3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};

ColorMatrix3 MultiplyColorMatrices(const ColorMatrix3& a, const ColorMatrix3& b);
// Null for a singular or non-finite matrix.
std::optional<ColorMatrix3> InvertColorMatrix(const ColorMatrix3& m);

// RGB to XYZ of a standard's primaries, adapted from its white point to D50 by the Bradford
// transform. Null for primaries no standard fixes (invalid, custom, XYZ itself).
LOOM_PLATFORM_EXPORT std::optional<ColorMatrix3> StandardPrimariesToXYZD50(
    ColorSpace::PrimaryID id);

}  // namespace gfx

#endif  // PLATFORM_GFX_COLOR_PRIMARIES_H_
