#ifndef PLATFORM_FRAME_RESOURCES_RESOURCE_FORMAT_UTILS_H_
#define PLATFORM_FRAME_RESOURCES_RESOURCE_FORMAT_UTILS_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/frame/resources/resource_format.h"
#include "platform/gfx/buffer_types.h"
#include "platform/skia/sk_color_type.h"

namespace loom {

// Bits one pixel takes in memory; planar formats give the average over their planes.
// 0 for a value outside the enum.
LOOM_PLATFORM_EXPORT int BitsPerPixel(ResourceFormat format);

// The resource format that a GPU memory buffer of `format` holds.
LOOM_PLATFORM_EXPORT ResourceFormat GetResourceFormat(gfx::BufferFormat format);

// The GPU memory buffer format for a resource format. Formats that no buffer can hold
// (ALPHA_8, LUMINANCE_8, ETC1, LUMINANCE_F16 and values outside the enum) give RGBA_8888,
// so that a bad format from a client never reaches an unchecked table.
LOOM_PLATFORM_EXPORT gfx::BufferFormat BufferFormat(ResourceFormat format);

// The colour type a surface or image of `format` is drawn with. Without GPU compositing the
// 32-bit formats all become N32, the only layout the software path draws. Unknown for formats
// Skia has no colour type for and for values outside the enum.
LOOM_PLATFORM_EXPORT SkColorType ResourceFormatToClosestSkColorType(bool gpu_compositing,
                                                                    ResourceFormat format);

// The sized GL internal format for immutable texture storage of `format`; RGBX_8888 takes the
// RGBX format when `use_rgbx_internal_format`, else RGB8. Values outside the enum give RGBA8.
LOOM_PLATFORM_EXPORT uint32_t TextureStorageFormat(ResourceFormat format,
                                                   bool use_rgbx_internal_format);

// The GL internal format in which a texture copy of `format` pixels keeps them: the unsized
// 8-bit formats, GL_RGBA16F for half floats.
LOOM_PLATFORM_EXPORT uint32_t GLCopyTextureInternalFormat(ResourceFormat format);

}  // namespace loom

#endif  // PLATFORM_FRAME_RESOURCES_RESOURCE_FORMAT_UTILS_H_
