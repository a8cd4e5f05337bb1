/*
 * Allocates one vertex buffer and one index buffer for a fixed number of quads, so that a batch
 * replaces only its vertices between draws. The constructor uploads the indices, Write()
 * overwrites vertices from offset zero, and Bind() makes both buffers current.
 */
#include "loom/service/display/gl/gl_renderer_quad_batch_buffers.h"

#include <cstdint>
#include <vector>

#include "loom/service/display/gl/gl_renderer_geometry_binding.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

QuadBatchBuffers::QuadBatchBuffers(gpu::gles2::GLES2Interface* gl, size_t max_quads,
                                   size_t vertex_size)
    : gl_(gl) {
  std::vector<GeometryQuadIndex> indices(max_quads);
  for (size_t i = 0; i < max_quads; ++i) {
    // Indices are 16 bits wide, so max_quads may not exceed 16384. Slot 2 starts at vertex 8 and
    // gets 8, 9, 10, 11, 8, 10.
    const auto first = static_cast<uint16_t>(4 * i);
    // The triangles of the shared geometry's quads, so that each quad covers the same pixels.
    indices[i] = GeometryQuadIndex{
        {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
         static_cast<uint16_t>(first + 3), first, static_cast<uint16_t>(first + 2)}};
  }
  GLuint buffers[2] = {};
  gl_->GenBuffers(2, buffers);
  vertices_vbo_ = buffers[0];
  elements_vbo_ = buffers[1];
  gl_->BindBuffer(GL_ARRAY_BUFFER, vertices_vbo_);
  // Null data reserves the space; its contents are undefined until Write().
  gl_->BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(4 * max_quads * vertex_size), nullptr,
                  GL_STREAM_DRAW);
  gl_->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements_vbo_);
  gl_->BufferData(GL_ELEMENT_ARRAY_BUFFER,
                  static_cast<GLsizeiptr>(indices.size() * sizeof(GeometryQuadIndex)),
                  indices.data(), GL_STATIC_DRAW);
}

QuadBatchBuffers::~QuadBatchBuffers() {
  const GLuint buffers[2] = {vertices_vbo_, elements_vbo_};
  gl_->DeleteBuffers(2, buffers);
}

void QuadBatchBuffers::Bind() {
  gl_->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements_vbo_);
  gl_->BindBuffer(GL_ARRAY_BUFFER, vertices_vbo_);
}

void QuadBatchBuffers::Write(const void* vertices, size_t bytes) {
  gl_->BindBuffer(GL_ARRAY_BUFFER, vertices_vbo_);
  // Keeps the allocation's size, so bytes past it are a GL error.
  gl_->BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices);
}

}  // namespace loom
