/*
 * Builds a fixed set of identical quads once, uploads them to a vertex and an index buffer, and
 * binds both again for each draw. The constructor needs a live GL interface, and the destructor
 * uses the same pointer, so the interface must outlive this object.
 */
#include "loom/service/display/gl/gl_renderer_static_geometry_binding.h"

#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

StaticGeometryBinding::StaticGeometryBinding(gpu::gles2::GLES2Interface* gl,
                                             const gfx::RectF& quad_vertex_rect)
    : gl_(gl) {
  const float left = quad_vertex_rect.x();
  const float top = quad_vertex_rect.y();
  const float right = quad_vertex_rect.right();
  const float bottom = quad_vertex_rect.bottom();
  GeometryQuad quads[kNumQuads];
  GeometryQuadIndex indices[kNumQuads];
  for (int i = 0; i < kNumQuads; ++i) {
    // Numbers the vertices on across the quads, so copies with equal corners can still be told
    // apart: quad 2 holds 8 to 11.
    const float base = 4.0f * i;
    quads[i] = GeometryQuad{{left, bottom, 0, 0, 1, base},
                            {left, top, 0, 0, 0, base + 1},
                            {right, top, 0, 1, 0, base + 2},
                            {right, bottom, 0, 1, 1, base + 3}};
    const auto first = static_cast<uint16_t>(4 * i);
    // Two triangles share the diagonal from bottom left to top right. Quad 2 gets 8, 9, 10 and 11,
    // 8, 10.
    indices[i] = GeometryQuadIndex{
        {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
         static_cast<uint16_t>(first + 3), first, static_cast<uint16_t>(first + 2)}};
  }
  gl_->GenBuffers(1, &quad_vertices_vbo_);
  gl_->GenBuffers(1, &quad_elements_vbo_);
  gl_->BindBuffer(GL_ARRAY_BUFFER, quad_vertices_vbo_);
  // BufferData copies the data, so the local arrays may go when the constructor ends.
  gl_->BufferData(GL_ARRAY_BUFFER, sizeof(quads), quads, GL_STATIC_DRAW);
  gl_->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_elements_vbo_);
  gl_->BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
}

StaticGeometryBinding::~StaticGeometryBinding() {
  gl_->DeleteBuffers(1, &quad_vertices_vbo_);
  gl_->DeleteBuffers(1, &quad_elements_vbo_);
}

void StaticGeometryBinding::PrepareForDraw() {
  BindQuadGeometry(gl_, quad_elements_vbo_, quad_vertices_vbo_);
}

}  // namespace loom
