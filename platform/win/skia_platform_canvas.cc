/*
 * Builds canvases that draw into a shared section and copies their pixels between device contexts.
 * The section is mapped, a bitmap is laid over the mapping, and the canvas is created with a
 * memory context over those same pixels, so nothing has to be transferred between the two. A
 * caller draws on the canvas, asks for its context and passes that to CopyHDC. The canvas owns the
 * mapping and the context.
 */
#include "platform/win/skia_platform_canvas.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/base/check.h"
#include "platform/base/memory/shared_memory_mapping.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_image_info.h"

namespace skia {

namespace {

// Keeps the section mapped for the canvas drawing into it; a base so that it outlives the
// canvas part.
struct SectionHolder {
  base::WritableSharedMemoryMapping mapping;
};

// Returns an empty bitmap when the section is not mapped or is too small for the pixels. The
// result only points into `mapping`, which has to stay mapped as long as the bitmap is used.
SkBitmap BitmapOver(const base::WritableSharedMemoryMapping& mapping, int width, int height,
                    bool is_opaque) {
  SkBitmap bitmap;
  const SkImageInfo info =
      SkImageInfo::MakeN32(width, height, is_opaque ? kOpaque_SkAlphaType : kPremul_SkAlphaType);
  if (!mapping.IsValid() || info.computeMinByteSize() > mapping.size() ||
      !bitmap.installPixels(info, mapping.memory(), info.minRowBytes())) {
    return SkBitmap();
  }
  return bitmap;
}

class PlatformCanvas : private SectionHolder, public SkCanvas {
 public:
  // `bitmap` must lie over `mapping`, since the context takes its address from the bitmap while
  // the holder keeps that memory mapped.
  PlatformCanvas(base::WritableSharedMemoryMapping mapping, const SkBitmap& bitmap)
      : SectionHolder{std::move(mapping)},
        SkCanvas(bitmap),
        dc_(CreateMemoryDC(bitmap.getPixels(), bitmap.width(), bitmap.height(),
                           static_cast<int>(bitmap.rowBytes()))) {}
  // Runs before the bases are destroyed, so the context goes while its pixels are still mapped.
  ~PlatformCanvas() override { DeleteDC(dc_); }

  HDC dc() const { return dc_; }

 private:
  const HDC dc_;
};

}  // namespace

std::unique_ptr<SkCanvas> CreatePlatformCanvasWithSharedSection(
    int width, int height, bool is_opaque, const base::UnsafeSharedMemoryRegion& shared_section,
    OnFailureType failure_type) {
  base::WritableSharedMemoryMapping mapping = shared_section.Map();
  const SkBitmap bitmap = BitmapOver(mapping, width, height, is_opaque);
  // The row size is bounded because the canvas constructor casts it to int for CreateMemoryDC.
  if (bitmap.drawsNothing() ||
      bitmap.rowBytes() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    // Any other failure type stops the process here, so only callers that asked for null get it.
    CHECK(failure_type == RETURN_NULL_ON_FAILURE) << "no memory for a platform canvas";
    return nullptr;
  }
  return std::make_unique<PlatformCanvas>(std::move(mapping), bitmap);
}

HDC GetNativeDrawingContext(SkCanvas* canvas) {
  auto* platform_canvas = dynamic_cast<PlatformCanvas*>(canvas);
  return platform_canvas ? platform_canvas->dc() : nullptr;
}

void CopyHDC(HDC source, HDC destination, int x, int y, bool is_opaque, const RECT& src_rect,
             const SkMatrix& transform) {
  const int width = src_rect.right - src_rect.left;
  const int height = src_rect.bottom - src_rect.top;
  // The casts drop fractions: a translation of (1.9, -1.9) moves the source origin by (1, -1). The
  // destination stays at (`x`, `y`).
  const int src_x = src_rect.left + static_cast<int>(transform.getTranslateX());
  const int src_y = src_rect.top + static_cast<int>(transform.getTranslateY());
  if (is_opaque) {
    BitBlt(destination, x, y, width, height, source, src_x, src_y);
  } else {
    AlphaBlend(destination, x, y, width, height, source, src_x, src_y);
  }
}

}  // namespace skia
