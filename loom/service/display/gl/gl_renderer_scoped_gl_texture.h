#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SCOPED_GL_TEXTURE_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SCOPED_GL_TEXTURE_H_

#include <cstdint>

namespace loom {

class ContextProvider;

// A texture of a context's GL, deleted with its owner. Move-only: a moved-from one holds none.
// Compositor thread only.
class ScopedGLTexture {
 public:
  ScopedGLTexture() = default;
  // Makes a texture and leaves it bound to `target`, sampled linearly and clamped to its edges.
  // `context_provider` must outlive it.
  ScopedGLTexture(ContextProvider* context_provider, uint32_t target);
  ScopedGLTexture(ScopedGLTexture&& other) noexcept;
  ScopedGLTexture& operator=(ScopedGLTexture&& other) noexcept;
  ~ScopedGLTexture();

  ContextProvider* context_provider() const { return context_provider_; }
  uint32_t id() const { return id_; }

 private:
  void Free();

  ContextProvider* context_provider_ = nullptr;
  uint32_t id_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SCOPED_GL_TEXTURE_H_
