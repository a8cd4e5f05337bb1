/*
 * Leaves the context ready for an indexed quad draw by binding the two buffers and routing
 * attributes 0 to 2.
 */
#include "loom/service/display/gl/gl_renderer_geometry_binding.h"

#include <cstddef>

#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

void BindQuadGeometry(gpu::gles2::GLES2Interface* gl, GLuint elements_vbo, GLuint vertices_vbo) {
  gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements_vbo);
  gl->BindBuffer(GL_ARRAY_BUFFER, vertices_vbo);
  // The pointers capture whichever array buffer is bound, so that binding comes first; the byte
  // offsets are 0, 12 and 20.
  gl->VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GeometryVertex),
                          reinterpret_cast<const void*>(offsetof(GeometryVertex, x)));
  gl->VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GeometryVertex),
                          reinterpret_cast<const void*>(offsetof(GeometryVertex, u)));
  gl->VertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(GeometryVertex),
                          reinterpret_cast<const void*>(offsetof(GeometryVertex, index)));
  gl->EnableVertexAttribArray(0);
  gl->EnableVertexAttribArray(1);
  gl->EnableVertexAttribArray(2);
}

}  // namespace loom
