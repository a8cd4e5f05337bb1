/*
 * Feeds batched texture quads to their program from interleaved vertices, in which the matrix,
 * texture transform and opacity travel with each corner instead of being uniforms. The attribute
 * layout is set when the binding is prepared, the vertices are written after that and before the
 * draw, and unbinding turns off the extra attributes before other geometry is drawn.
 */
#include "loom/service/display/gl/gl_renderer_texture_batch_binding.h"

#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {
namespace {

constexpr GLsizei kStride = sizeof(TextureBatchVertex);

const void* Offset(size_t offset) { return reinterpret_cast<const void*>(offset); }

}  // namespace

TextureBatchBinding::TextureBatchBinding(gpu::gles2::GLES2Interface* gl, size_t max_quads)
    : gl_(gl), buffers_(gl, max_quads, sizeof(TextureBatchVertex)) {}

void TextureBatchBinding::PrepareForDraw() {
  // An attribute pointer refers to the buffer bound when it is set, so binding comes first.
  buffers_.Bind();
  gl_->VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride,
                           Offset(offsetof(TextureBatchVertex, position)));
  gl_->VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride,
                           Offset(offsetof(TextureBatchVertex, tex_coord)));
  // A matrix attribute takes four consecutive locations, one a column; column 2 starts 32 bytes
  // into the matrix.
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

void TextureBatchBinding::WriteVertices(const TextureBatchVertex* vertices, size_t count) {
  buffers_.Write(vertices, count * sizeof(TextureBatchVertex));
}

}  // namespace loom
