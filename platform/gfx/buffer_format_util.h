#ifndef PLATFORM_GFX_BUFFER_FORMAT_UTIL_H_
#define PLATFORM_GFX_BUFFER_FORMAT_UTIL_H_

#include <cstddef>

#include "platform/gfx/buffer_types.h"

namespace gfx {

// Bits of alpha per pixel; 0 for formats without alpha.
size_t AlphaBitsForBufferFormat(BufferFormat format);

}  // namespace gfx

#endif  // PLATFORM_GFX_BUFFER_FORMAT_UTIL_H_
