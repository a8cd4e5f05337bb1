/*
 * Answers GL_TEXTURE_2D for every buffer; the parameters stay unnamed because none affects the
 * result.
 */
#include "platform/gpu/command_buffer/common/gpu_memory_buffer_support.h"

#include "platform/gl/gl_bindings.h"

namespace gpu {

uint32_t GetBufferTextureTarget(gfx::BufferUsage /*usage*/, gfx::BufferFormat /*format*/,
                                const Capabilities& /*capabilities*/) {
  return GL_TEXTURE_2D;
}

}  // namespace gpu
