/*
 * Ties a block of pixels to the procedure that frees it; without a procedure, the destructor
 * leaves the memory alone.
 */
#include "platform/skia/sk_pixel_ref.h"

SkPixelRef::SkPixelRef(int width, int height, void* pixels, size_t row_bytes, ReleaseProc release,
                       void* context)
    : width_(width),
      height_(height),
      pixels_(pixels),
      row_bytes_(row_bytes),
      release_(release),
      context_(context) {}

SkPixelRef::~SkPixelRef() {
  if (release_) release_(pixels_, context_);
}
