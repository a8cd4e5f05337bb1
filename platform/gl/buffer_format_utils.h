#ifndef PLATFORM_GL_BUFFER_FORMAT_UTILS_H_
#define PLATFORM_GL_BUFFER_FORMAT_UTILS_H_

#include <cstdint>

#include "platform/base/platform_export.h"
#include "platform/gfx/buffer_types.h"

namespace gl {

// The GL internal format of a texture that holds a single-plane buffer of `format`; GL_NONE for
// the multi-planar formats, which no single texture holds.
LOOM_PLATFORM_EXPORT uint32_t BufferFormatToGLInternalFormat(gfx::BufferFormat format);

}  // namespace gl

#endif  // PLATFORM_GL_BUFFER_FORMAT_UTILS_H_
