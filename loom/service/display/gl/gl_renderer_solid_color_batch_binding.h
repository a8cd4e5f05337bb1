#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SOLID_COLOR_BATCH_BINDING_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SOLID_COLOR_BATCH_BINDING_H_

#include <cstddef>

#include "loom/service/display/gl/gl_renderer_quad_batch_buffers.h"
#include "platform/gl/gl_bindings.h"

namespace gpu::gles2 {
class GLES2Interface;
}  // namespace gpu::gles2

namespace loom {

// Where the solid-colour batch program reads a vertex's quad matrix (four columns from here on)
// and colour; the position stays at 0 like every other program's.
inline constexpr GLuint kMatrixAttribLocation = 3;
inline constexpr GLuint kColorAttribLocation = 7;

// One corner of a solid-colour quad drawn in a batch: the point in the quad's own space, its
// quad's matrix (column-major) and premultiplied colour.
struct SolidColorBatchVertex {
  float position[2];
  float matrix[16];
  float color[4];
};
static_assert(sizeof(SolidColorBatchVertex) == 88);

// The buffers a batch of solid-colour quads is drawn from, and what its program reads from them.
class SolidColorBatchBinding {
 public:
  SolidColorBatchBinding(gpu::gles2::GLES2Interface* gl, size_t max_quads);
  SolidColorBatchBinding(const SolidColorBatchBinding&) = delete;
  SolidColorBatchBinding& operator=(const SolidColorBatchBinding&) = delete;

  // Binds the buffers and points the position, matrix and colour attributes at them.
  void PrepareForDraw();
  // Turns off the attributes only this binding feeds, for the geometry bound next.
  void Unbind();
  // Writes `count` vertices, four a quad and no more than the quad slots hold.
  void WriteVertices(const SolidColorBatchVertex* vertices, size_t count);

 private:
  gpu::gles2::GLES2Interface* gl_;
  QuadBatchBuffers buffers_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_SOLID_COLOR_BATCH_BINDING_H_
