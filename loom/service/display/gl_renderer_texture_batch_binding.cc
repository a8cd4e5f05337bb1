/*
 * Holds the vertex and index buffers for drawing many textured quads in one call, with the
 * per-quad values carried in the vertices. The index buffer is filled once at construction, while
 * WriteVertices() replaces the vertices for each batch. PrepareForDraw() has to come before the
 * draw and Unbind() after it, so that later draws do not fetch from these arrays.
 */
#include "loom/service/display/gl_renderer_texture_batch_binding.h"

#include <cstdint>
#include <vector>

#include "loom/service/display/gl_renderer_geometry_binding.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {
namespace {

constexpr GLsizei kStride = sizeof(TextureBatchVertex);

// With a buffer bound to GL_ARRAY_BUFFER, GL reads the pointer argument as a byte offset into it.
const void* Offset(size_t offset) { return reinterpret_cast<const void*>(offset); }

}  // namespace

TextureBatchBinding::TextureBatchBinding(gpu::gles2::GLES2Interface* gl, size_t max_quads)
    : gl_(gl) {
  std::vector<GeometryQuadIndex> indices(max_quads);
  for (size_t i = 0; i < max_quads; ++i) {
    // Each quad owns four consecutive vertices: quad 1 gets the indices 4, 5, 6 and 7, 4, 6.
    // Indices are 16 bits wide, so max_quads must not exceed 16384, whose last vertex is 65535.
    const auto first = static_cast<uint16_t>(4 * i);
    // The shared geometry's triangles, so that each quad covers the same pixels.
    indices[i] = GeometryQuadIndex{
        {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
         static_cast<uint16_t>(first + 3), first, static_cast<uint16_t>(first + 2)}};
  }
  GLuint buffers[2] = {};
  gl_->GenBuffers(2, buffers);
  vertices_vbo_ = buffers[0];
  elements_vbo_ = buffers[1];
  gl_->BindBuffer(GL_ARRAY_BUFFER, vertices_vbo_);
  gl_->BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(4 * max_quads * kStride), nullptr,
                  GL_STREAM_DRAW);
  gl_->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements_vbo_);
  gl_->BufferData(GL_ELEMENT_ARRAY_BUFFER,
                  static_cast<GLsizeiptr>(indices.size() * sizeof(GeometryQuadIndex)),
                  indices.data(), GL_STATIC_DRAW);
}

TextureBatchBinding::~TextureBatchBinding() {
  const GLuint buffers[2] = {vertices_vbo_, elements_vbo_};
  gl_->DeleteBuffers(2, buffers);
}

void TextureBatchBinding::PrepareForDraw() {
  gl_->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements_vbo_);
  // VertexAttribPointer records the array buffer bound at the time of the call, so this bind has
  // to precede the pointers below.
  gl_->BindBuffer(GL_ARRAY_BUFFER, vertices_vbo_);
  gl_->VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride,
                           Offset(offsetof(TextureBatchVertex, position)));
  gl_->VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride,
                           Offset(offsetof(TextureBatchVertex, tex_coord)));
  // A mat4 attribute takes four consecutive locations, one per column. Column 2 starts 2 * 4 *
  // sizeof(float) = 32 bytes into the matrix.
  for (GLuint column = 0; column < 4; ++column) {
    gl_->VertexAttribPointer(
        kMatrixAttribLocation + column, 4, GL_FLOAT, GL_FALSE, kStride,
        Offset(offsetof(TextureBatchVertex, matrix) + column * 4 * sizeof(float)));
  }
  gl_->VertexAttribPointer(kTexTransformAttribLocation, 4, GL_FLOAT, GL_FALSE, kStride,
                           Offset(offsetof(TextureBatchVertex, tex_transform)));
  gl_->VertexAttribPointer(kOpacityAttribLocation, 1, GL_FLOAT, GL_FALSE, kStride,
                           Offset(offsetof(TextureBatchVertex, opacity)));
  for (GLuint location = 0; location <= kColorAttribLocation; ++location) {
    gl_->EnableVertexAttribArray(location);
  }
}

void TextureBatchBinding::Unbind() {
  // The shared geometry feeds the position, texture coordinate and index itself.
  for (GLuint location = kMatrixAttribLocation; location <= kColorAttribLocation; ++location) {
    gl_->DisableVertexAttribArray(location);
  }
}

// `count` is in vertices, so three quads pass 12, and it must be at most 4 * max_quads or GL
// rejects the write. Writing starts at offset 0, over the previous batch.
void TextureBatchBinding::WriteVertices(const TextureBatchVertex* vertices, size_t count) {
  gl_->BindBuffer(GL_ARRAY_BUFFER, vertices_vbo_);
  gl_->BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * kStride), vertices);
}

}  // namespace loom
