#ifndef PLATFORM_SKIA_EXT_IMAGE_OPERATIONS_H_
#define PLATFORM_SKIA_EXT_IMAGE_OPERATIONS_H_

#include "platform/base/platform_export.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_pixmap.h"
#include "platform/skia/sk_rect.h"

namespace skia {

class LOOM_PLATFORM_EXPORT ImageOperations {
 public:
  // Quality methods; the numbers are the ones callers pass.
  // A fixed underlying type: any value a caller passes is one the resize can refuse.
  enum ResizeMethod : int {
    // A triangle filter widened to the scale: smooth, no ringing.
    RESIZE_BETTER = 1,
    // Lanczos (3 lobes) widened to the scale: sharpest.
    RESIZE_BEST = 2,
  };

  ImageOperations() = delete;

  // Resamples `source` to dest_width x dest_height and returns only `dest_subset` of that
  // result, as premultiplied 32-bit pixels with the source's colour space. Edges clamp. An
  // empty bitmap when the sizes are not positive, the subset lies outside the result, the
  // source cannot be read, or memory runs out.
  static SkBitmap Resize(const SkPixmap& source, ResizeMethod method, int dest_width,
                         int dest_height, const SkIRect& dest_subset);
  static SkBitmap Resize(const SkPixmap& source, ResizeMethod method, int dest_width,
                         int dest_height);
};

}  // namespace skia

#endif  // PLATFORM_SKIA_EXT_IMAGE_OPERATIONS_H_
