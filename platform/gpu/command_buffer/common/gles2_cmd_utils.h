#ifndef PLATFORM_GPU_COMMAND_BUFFER_COMMON_GLES2_CMD_UTILS_H_
#define PLATFORM_GPU_COMMAND_BUFFER_COMMON_GLES2_CMD_UTILS_H_

#include <cstdint>

#include "platform/base/platform_export.h"

namespace gpu::gles2 {

class LOOM_PLATFORM_EXPORT GLES2Util {
 public:
  // The bytes of an image of `format` and `type`, each row but the last padded to
  // `unpack_alignment`. False for a layout this layer does not know or a size that does not
  // fit 32 bits; the outputs are then untouched. Row sizes are optional.
  [[nodiscard]] static bool ComputeImageDataSizes(int width, int height, int depth,
                                                  uint32_t format, uint32_t type,
                                                  int unpack_alignment, uint32_t* size,
                                                  uint32_t* opt_unpadded_row_size,
                                                  uint32_t* opt_padded_row_size);
};

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_COMMON_GLES2_CMD_UTILS_H_
