#ifndef PLATFORM_SKIA_EXT_RGBA_TO_YUVA_H_
#define PLATFORM_SKIA_EXT_RGBA_TO_YUVA_H_

#include "platform/base/platform_export.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_rect.h"
#include "platform/skia/sk_surface.h"
#include "platform/skia/sk_yuva_info.h"

namespace skia {

// Converts `src_image`, scaled to `dst_region` (the whole Y plane when empty), into the planes
// of `dst_yuva_info` with its YUV colour space, writing only that region of each plane. Plane
// surfaces keep their channels as Skia's one- and two-channel types do: a single channel as
// alpha, two channels as red and green of an opaque pixel. Only the Y_UV layout with 4:2:0
// chroma is written; other layouts, a missing image or an unreadable one leave the planes alone.
LOOM_PLATFORM_EXPORT void BlitRGBAToYUVA(SkImage* src_image,
                                         SkSurface* dst_surfaces[SkYUVAInfo::kMaxPlanes],
                                         const SkYUVAInfo& dst_yuva_info,
                                         const SkRect& dst_region = SkRect::MakeEmpty());

}  // namespace skia

#endif  // PLATFORM_SKIA_EXT_RGBA_TO_YUVA_H_
