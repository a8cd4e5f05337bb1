/*
 * Feeds the solid-colour batch program from interleaved vertices of 88 bytes, with the position at
 * attribute 0, the matrix at 3 to 6 and the colour at 7. PrepareForDraw() sets this up before a
 * draw, and Unbind() undoes its own part before other geometry is bound.
 */
#include "loom/service/display/gl/gl_renderer_solid_color_batch_binding.h"

#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace loom {

SolidColorBatchBinding::SolidColorBatchBinding(gpu::gles2::GLES2Interface* gl, size_t max_quads)
    : gl_(gl), buffers_(gl, max_quads, sizeof(SolidColorBatchVertex)) {}

void SolidColorBatchBinding::PrepareForDraw() {
  buffers_.Bind();
  constexpr GLsizei kStride = sizeof(SolidColorBatchVertex);
  gl_->VertexAttribPointer(
      0, 2, GL_FLOAT, GL_FALSE, kStride,
      reinterpret_cast<const void*>(offsetof(SolidColorBatchVertex, position)));
  // A mat4 attribute takes four consecutive locations, one for each column. Column 2 goes to
  // location 5 and starts at byte 8 + 2 * 16 = 40.
  for (GLuint column = 0; column < 4; ++column) {
    gl_->VertexAttribPointer(kMatrixAttribLocation + column, 4, GL_FLOAT, GL_FALSE, kStride,
                             reinterpret_cast<const void*>(offsetof(SolidColorBatchVertex, matrix) +
                                                           column * 4 * sizeof(float)));
  }
  gl_->VertexAttribPointer(kColorAttribLocation, 4, GL_FLOAT, GL_FALSE, kStride,
                           reinterpret_cast<const void*>(offsetof(SolidColorBatchVertex, color)));
  gl_->EnableVertexAttribArray(0);
  // These vertices hold nothing for 1 and 2, which other geometry may have left on.
  gl_->DisableVertexAttribArray(1);
  gl_->DisableVertexAttribArray(2);
  for (GLuint location = kMatrixAttribLocation; location <= kColorAttribLocation; ++location) {
    gl_->EnableVertexAttribArray(location);
  }
}

void SolidColorBatchBinding::Unbind() {
  // Attribute 0 stays on, and 1 and 2 stay off.
  for (GLuint location = kMatrixAttribLocation; location <= kColorAttribLocation; ++location) {
    gl_->DisableVertexAttribArray(location);
  }
}

void SolidColorBatchBinding::WriteVertices(const SolidColorBatchVertex* vertices, size_t count) {
  buffers_.Write(vertices, count * sizeof(SolidColorBatchVertex));
}

}  // namespace loom
