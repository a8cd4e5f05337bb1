#ifndef PLATFORM_FRAME_RESOURCES_RESOURCE_FORMAT_UTILS_H_
#define PLATFORM_FRAME_RESOURCES_RESOURCE_FORMAT_UTILS_H_

#include "platform/frame/resources/resource_format.h"
#include "platform/gfx/buffer_types.h"

namespace loom {

// Bits one pixel takes in memory; planar formats give the average over their planes.
// 0 for a value outside the enum.
int BitsPerPixel(ResourceFormat format);

// The resource format that a GPU memory buffer of `format` holds.
ResourceFormat GetResourceFormat(gfx::BufferFormat format);

// The GPU memory buffer format for a resource format. Formats that no buffer can hold
// (ALPHA_8, LUMINANCE_8, ETC1, LUMINANCE_F16 and values outside the enum) give RGBA_8888,
// so that a bad format from a client never reaches an unchecked table.
gfx::BufferFormat BufferFormat(ResourceFormat format);

}  // namespace loom

#endif  // PLATFORM_FRAME_RESOURCES_RESOURCE_FORMAT_UTILS_H_
