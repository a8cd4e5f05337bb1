#ifndef LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_DYNAMIC_GEOMETRY_BINDING_H_
#define LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_DYNAMIC_GEOMETRY_BINDING_H_

#include "loom/service/display/gl/gl_renderer_geometry_binding.h"
#include "platform/gfx/geometry/quad_f.h"

namespace loom {

// One quad whose corners and texture coordinates are rewritten before each clipped draw.
class DynamicGeometryBinding {
 public:
  explicit DynamicGeometryBinding(gpu::gles2::GLES2Interface* gl);
  DynamicGeometryBinding(const DynamicGeometryBinding&) = delete;
  DynamicGeometryBinding& operator=(const DynamicGeometryBinding&) = delete;
  ~DynamicGeometryBinding();

  // Rewrite the bound buffers: call PrepareForDraw first.
  void InitializeCustomQuad(const gfx::QuadF& quad);
  void InitializeCustomQuadWithUVs(const gfx::QuadF& quad, const float uv[8]);
  void PrepareForDraw();

 private:
  gpu::gles2::GLES2Interface* gl_;
  GLuint quad_vertices_vbo_ = 0;
  GLuint quad_elements_vbo_ = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_GL_GL_RENDERER_DYNAMIC_GEOMETRY_BINDING_H_
