#ifndef PLATFORM_WIN_SKIA_PLATFORM_CANVAS_H_
#define PLATFORM_WIN_SKIA_PLATFORM_CANVAS_H_

#include <memory>

#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/base/platform_export.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_matrix.h"
#include "platform/win/wingdi.h"

namespace skia {

enum OnFailureType { RETURN_NULL_ON_FAILURE = 0, CRASH_ON_FAILURE = 1 };

// A canvas over a shared section (or its own memory) with a device context over its pixels.
LOOM_PLATFORM_EXPORT std::unique_ptr<SkCanvas> CreatePlatformCanvasWithSharedSection(
    int width, int height, bool is_opaque, const base::UnsafeSharedMemoryRegion& shared_section,
    OnFailureType failure_type);

// The device context over a platform canvas's pixels; null for any other canvas.
LOOM_PLATFORM_EXPORT HDC GetNativeDrawingContext(SkCanvas* canvas);

// Copies `src_rect` of `source` to (`x`, `y`) of `destination`, moved by the translation of
// `transform`; blended unless `is_opaque`.
LOOM_PLATFORM_EXPORT void CopyHDC(HDC source, HDC destination, int x, int y, bool is_opaque,
                                  const RECT& src_rect, const SkMatrix& transform);

}  // namespace skia

#endif  // PLATFORM_WIN_SKIA_PLATFORM_CANVAS_H_
