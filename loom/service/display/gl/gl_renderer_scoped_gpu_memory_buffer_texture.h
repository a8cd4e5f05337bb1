#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SCOPED_GPU_MEMORY_BUFFER_TEXTURE_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SCOPED_GPU_MEMORY_BUFFER_TEXTURE_H_

#include <cstdint>

#include "loom/service/display/gl/gl_renderer_scoped_gl_texture.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

// A GL texture whose storage is a scanout image that the display hardware can be handed.
// Move-only; the texture is deleted with its owner. Compositor thread only.
class ScopedGpuMemoryBufferTexture {
 public:
  ScopedGpuMemoryBufferTexture();
  // `context_provider` must outlive the texture.
  ScopedGpuMemoryBufferTexture(ContextProvider* context_provider, const gfx::Size& size,
                               const gfx::ColorSpace& color_space);
  ScopedGpuMemoryBufferTexture(ScopedGpuMemoryBufferTexture&& other) noexcept;
  ScopedGpuMemoryBufferTexture& operator=(ScopedGpuMemoryBufferTexture&& other) noexcept;
  ~ScopedGpuMemoryBufferTexture();

  uint32_t id() const { return texture_.id(); }
  uint32_t target() const { return target_; }
  const gfx::Size& size() const { return size_; }
  const gfx::ColorSpace& color_space() const { return color_space_; }

 private:
  uint32_t target_ = 0;
  ScopedGLTexture texture_;
  gfx::Size size_;
  gfx::ColorSpace color_space_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SCOPED_GPU_MEMORY_BUFFER_TEXTURE_H_
