#ifndef PLATFORM_SKIA_GPU_COLOR_TYPE_FORMATS_H_
#define PLATFORM_SKIA_GPU_COLOR_TYPE_FORMATS_H_

#include "platform/skia/gr_backend_surface.h"
#include "platform/skia/gr_types.h"
#include "platform/skia/sk_color_type.h"

namespace skia_gpu {

// The GL format a colour type is stored in; 0 when it has none here.
GrGLenum GLFormatFor(SkColorType color_type);

// Whether textures of `format` can hold pixels of `color_type`.
bool FormatHolds(const GrBackendFormat& format, SkColorType color_type);

}  // namespace skia_gpu

#endif  // PLATFORM_SKIA_GPU_COLOR_TYPE_FORMATS_H_
