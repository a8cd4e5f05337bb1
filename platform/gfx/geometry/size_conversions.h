/*
 * Declares the ways to get an integer Size from a SizeF, or from a Size and scale factors, with a
 * choice of rounding direction.
 */
#ifndef PLATFORM_GFX_GEOMETRY_SIZE_CONVERSIONS_H_
#define PLATFORM_GFX_GEOMETRY_SIZE_CONVERSIONS_H_

#include "platform/base/platform_export.h"
#include "platform/gfx/geometry/size.h"
#include "platform/gfx/geometry/size_f.h"

// Float-to-int size conversions; values beyond the int range pin at its ends.
namespace gfx {

LOOM_PLATFORM_EXPORT Size ToFlooredSize(const SizeF& size);
// SizeF has already turned dimensions up to 2^-20 into 0, so such noise is not rounded up to 1.
Size ToCeiledSize(const SizeF& size);
Size ToRoundedSize(const SizeF& size);

// A width of 10 scaled by 0.25 is 2.5: floored 2, ceiled 3.
Size ScaleToFlooredSize(const Size& size, float x_scale, float y_scale);
Size ScaleToFlooredSize(const Size& size, float scale);
LOOM_PLATFORM_EXPORT Size ScaleToCeiledSize(const Size& size, float x_scale, float y_scale);
LOOM_PLATFORM_EXPORT Size ScaleToCeiledSize(const Size& size, float scale);
Size ScaleToRoundedSize(const Size& size, float x_scale, float y_scale);
Size ScaleToRoundedSize(const Size& size, float scale);

}  // namespace gfx

#endif  // PLATFORM_GFX_GEOMETRY_SIZE_CONVERSIONS_H_
