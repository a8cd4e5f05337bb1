#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_TEXTURE_BATCH_BINDING_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_TEXTURE_BATCH_BINDING_H_

#include <cstddef>

#include "loom/service/display/gl/gl_renderer_quad_batch_buffers.h"
#include "loom/service/display/gl/gl_renderer_solid_color_batch_binding.h"
#include "platform/gl/gl_bindings.h"

namespace gpu::gles2 {
class GLES2Interface;
}  // namespace gpu::gles2

namespace loom {

// Where the texture batch program reads a vertex's texture transform and opacity: the
// locations of the colour and the quad index, which it does not read, so that every program
// stays within the eight attributes any context has. Its quad matrix is where the solid-colour
// batch reads it, the position and texture coordinate where every program does.
inline constexpr GLuint kTexTransformAttribLocation = kColorAttribLocation;
inline constexpr GLuint kOpacityAttribLocation = 2;

// One corner of a texture quad drawn in a batch: what the single draw reads from the shared
// geometry (position, texture coordinate) and from its per-quad uniforms (matrix, column-major;
// texture transform; the corner's opacity).
struct TextureBatchVertex {
  float position[2];
  float tex_coord[2];
  float matrix[16];
  float tex_transform[4];
  float opacity;
};
static_assert(sizeof(TextureBatchVertex) == 100);

// The buffers a batch of texture quads is drawn from, and what its program reads from them.
class TextureBatchBinding {
 public:
  TextureBatchBinding(gpu::gles2::GLES2Interface* gl, size_t max_quads);
  TextureBatchBinding(const TextureBatchBinding&) = delete;
  TextureBatchBinding& operator=(const TextureBatchBinding&) = delete;

  // Binds the buffers and points every attribute the program reads at them.
  void PrepareForDraw();
  // Turns off the attributes only this binding feeds, for the geometry bound next.
  void Unbind();
  // Writes `count` vertices, four a quad and no more than the quad slots hold.
  void WriteVertices(const TextureBatchVertex* vertices, size_t count);

 private:
  gpu::gles2::GLES2Interface* gl_;
  QuadBatchBuffers buffers_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_TEXTURE_BATCH_BINDING_H_
