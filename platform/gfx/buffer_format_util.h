#ifndef PLATFORM_GFX_BUFFER_FORMAT_UTIL_H_
#define PLATFORM_GFX_BUFFER_FORMAT_UTIL_H_

#include <cstddef>

#include "platform/base/platform_export.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/geometry/size.h"

namespace gfx {

// Bits of alpha per pixel; 0 for formats without alpha.
LOOM_PLATFORM_EXPORT size_t AlphaBitsForBufferFormat(BufferFormat format);

// How a buffer of each format is laid out in linear memory: its planes one after another, each
// row of a plane padded to four bytes.
size_t NumberOfPlanesForLinearBufferFormat(BufferFormat format);
// How many pixels of the buffer share one sample of `plane`, in each direction.
size_t SubsamplingFactorForBufferFormat(BufferFormat format, size_t plane);
// Bytes per pixel of `plane`.
size_t BytesPerPixelForBufferFormat(BufferFormat format, size_t plane);

// False when the plane does not exist or the figure does not fit a size_t.
[[nodiscard]] bool RowSizeForBufferFormatChecked(size_t width, BufferFormat format, size_t plane,
                                                 size_t* size_in_bytes);
[[nodiscard]] bool PlaneSizeForBufferFormatChecked(const Size& size, BufferFormat format,
                                                   size_t plane, size_t* size_in_bytes);
[[nodiscard]] bool BufferSizeForBufferFormatChecked(const Size& size, BufferFormat format,
                                                    size_t* size_in_bytes);
// Where `plane` starts, from the start of the buffer; 0 when the sizes do not fit.
size_t BufferOffsetForBufferFormat(const Size& size, BufferFormat format, size_t plane);

}  // namespace gfx

#endif  // PLATFORM_GFX_BUFFER_FORMAT_UTIL_H_
