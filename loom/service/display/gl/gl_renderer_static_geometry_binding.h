#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_STATIC_GEOMETRY_BINDING_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_STATIC_GEOMETRY_BINDING_H_

#include "loom/service/display/gl/gl_renderer_geometry_binding.h"
#include "platform/gfx/geometry/rect_f.h"

namespace loom {

// Nine copies of one quad in a vertex and an index buffer, for single quads and batches of up
// to nine. The buffers never change.
class StaticGeometryBinding {
 public:
  static constexpr int kNumQuads = 9;

  StaticGeometryBinding(gpu::gles2::GLES2Interface* gl, const gfx::RectF& quad_vertex_rect);
  StaticGeometryBinding(const StaticGeometryBinding&) = delete;
  StaticGeometryBinding& operator=(const StaticGeometryBinding&) = delete;
  ~StaticGeometryBinding();

  void PrepareForDraw();

 private:
  gpu::gles2::GLES2Interface* gl_;
  GLuint quad_vertices_vbo_ = 0;
  GLuint quad_elements_vbo_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_STATIC_GEOMETRY_BINDING_H_
