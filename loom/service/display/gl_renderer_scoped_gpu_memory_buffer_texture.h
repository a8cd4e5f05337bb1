#ifndef LOOM_SERVICE_DISPLAY_GL_RENDERER_SCOPED_GPU_MEMORY_BUFFER_TEXTURE_H_
#define LOOM_SERVICE_DISPLAY_GL_RENDERER_SCOPED_GPU_MEMORY_BUFFER_TEXTURE_H_

#include <cstdint>

#include "platform/gfx/color_space.h"
#include "platform/gfx/geometry/size.h"

namespace loom {

class ContextProvider;

// A GL texture whose storage is a scanout image that the display hardware can be handed.
// Move-only; the texture is deleted with its owner. Compositor thread only.
class ScopedGpuMemoryBufferTexture {
 public:
  ScopedGpuMemoryBufferTexture();
  // `context_provider` must outlive the texture.
  ScopedGpuMemoryBufferTexture(ContextProvider* context_provider, const gfx::Size& size,
                               const gfx::ColorSpace& color_space);
  ScopedGpuMemoryBufferTexture(ScopedGpuMemoryBufferTexture&& other);
  ScopedGpuMemoryBufferTexture& operator=(ScopedGpuMemoryBufferTexture&& other);
  ~ScopedGpuMemoryBufferTexture();

  uint32_t id() const { return gl_id_; }
  uint32_t target() const { return target_; }
  const gfx::Size& size() const { return size_; }
  const gfx::ColorSpace& color_space() const { return color_space_; }

 private:
  void Free();

  ContextProvider* context_provider_ = nullptr;
  uint32_t gl_id_ = 0;
  uint32_t target_ = 0;
  gfx::Size size_;
  gfx::ColorSpace color_space_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_RENDERER_SCOPED_GPU_MEMORY_BUFFER_TEXTURE_H_
