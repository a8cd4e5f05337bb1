#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_QUAD_BATCH_BUFFERS_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_QUAD_BATCH_BUFFERS_H_

#include <cstddef>

#include "platform/gl/gl_bindings.h"

namespace gpu::gles2 {
class GLES2Interface;
}  // namespace gpu::gles2

namespace loom {

// The buffers a batch of quads is drawn from: vertices written before each draw, four a quad,
// and the triangles of every quad slot, written once.
class QuadBatchBuffers {
 public:
  QuadBatchBuffers(gpu::gles2::GLES2Interface* gl, size_t max_quads, size_t vertex_size);
  QuadBatchBuffers(const QuadBatchBuffers&) = delete;
  QuadBatchBuffers& operator=(const QuadBatchBuffers&) = delete;
  ~QuadBatchBuffers();

  // Binds the triangles and the vertices.
  void Bind();
  // Writes `bytes` of vertices from the start, no more than the quad slots hold.
  void Write(const void* vertices, size_t bytes);

 private:
  gpu::gles2::GLES2Interface* gl_;
  GLuint vertices_vbo_ = 0;
  GLuint elements_vbo_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_QUAD_BATCH_BUFFERS_H_
