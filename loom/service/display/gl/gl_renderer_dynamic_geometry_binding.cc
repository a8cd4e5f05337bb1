/*
 * Owns a vertex and an index buffer, each with room for one quad, and overwrites them in place.
 * The constructor allocates the storage once; after that PrepareForDraw binds the pair, an
 * Initialize call fills it, and the caller can draw.
 */
#include "loom/service/display/gl/gl_renderer_dynamic_geometry_binding.h"

#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

DynamicGeometryBinding::DynamicGeometryBinding(gpu::gles2::GLES2Interface* gl) : gl_(gl) {
  GLuint buffers[2] = {};
  gl_->GenBuffers(2, buffers);
  quad_vertices_vbo_ = buffers[0];
  quad_elements_vbo_ = buffers[1];
  gl_->BindBuffer(GL_ARRAY_BUFFER, quad_vertices_vbo_);
  // Null data reserves the size without filling it, which the later BufferSubData calls need: they
  // cannot grow a buffer.
  gl_->BufferData(GL_ARRAY_BUFFER, sizeof(GeometryQuad), nullptr, GL_DYNAMIC_DRAW);
  gl_->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_elements_vbo_);
  gl_->BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(GeometryQuadIndex), nullptr, GL_DYNAMIC_DRAW);
}

DynamicGeometryBinding::~DynamicGeometryBinding() {
  const GLuint buffers[2] = {quad_vertices_vbo_, quad_elements_vbo_};
  gl_->DeleteBuffers(2, buffers);
}

void DynamicGeometryBinding::InitializeCustomQuad(const gfx::QuadF& quad) {
  // Corners p1 to p4 take the unit square's corners in order, so the whole texture spans the quad.
  static constexpr float kUVs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  InitializeCustomQuadWithUVs(quad, kUVs);
}

void DynamicGeometryBinding::InitializeCustomQuadWithUVs(const gfx::QuadF& quad,
                                                         const float uv[8]) {
  const gfx::PointF points[4] = {quad.p1(), quad.p2(), quad.p3(), quad.p4()};
  GeometryVertex vertices[4];
  for (int k = 0; k < 4; ++k) {
    // The last member carries the corner's number, 0 to 3, as a float.
    vertices[k] = GeometryVertex{points[k].x(), points[k].y(), 0,
                                 uv[2 * k],     uv[2 * k + 1], static_cast<float>(k)};
  }
  const GeometryQuad geometry{vertices[0], vertices[1], vertices[2], vertices[3]};
  // Read as triangles, these are 0-1-2 and 3-0-2, sharing the diagonal from p1 to p3.
  const GeometryQuadIndex indices{{0, 1, 2, 3, 0, 2}};
  gl_->BufferSubData(GL_ARRAY_BUFFER, 0, sizeof(geometry), &geometry);
  gl_->BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof(indices), &indices);
}

void DynamicGeometryBinding::PrepareForDraw() {
  BindQuadGeometry(gl_, quad_elements_vbo_, quad_vertices_vbo_);
}

}  // namespace loom
