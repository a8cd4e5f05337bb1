// The standard calls, each passed to GL as it is issued (see the class comment): those that GL
// has under the same name and arguments expanded from the list of entry points, then the rest.
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"

namespace gpu::gles2 {

// Entries marked Own expand to nothing here, so their members are written by hand. An entry with a
// body below must not be marked Forward, or it would be defined twice. One with no body at all
// fails at link time, since its override is virtual.
#define LOOM_GLES2_EGL_Own(R, name, params, args)
// Both params and args bring their own parentheses. An entry with R void, name Clear, params
// (GLbitfield mask) and args (mask) would become a Clear(GLbitfield mask) that runs glClear(mask)
// and is checked under the name "Clear". Returning the result of Checked works for void calls too.
#define LOOM_GLES2_EGL_Forward(R, name, params, args)      \
  R GLES2ImplementationEGL::name params {                   \
    return Checked(#name, [&] { return gl##name args; }); \
  }
// The egl column of the list is pasted onto the macro prefix to choose between the two forms
// above, so it has to be literally Own or Forward. The state column is not used here.
#define LOOM_GLES2_EGL_DEFINITION(R, name, params, args, egl, state) \
  LOOM_GLES2_EGL_##egl(R, name, params, args)
// The header declares its overrides from this same list, so the expanded signatures cannot drift
// from the declarations.
LOOM_GLES2_ENTRY_POINTS(LOOM_GLES2_EGL_DEFINITION)
#undef LOOM_GLES2_EGL_DEFINITION
#undef LOOM_GLES2_EGL_Forward
#undef LOOM_GLES2_EGL_Own

void GLES2ImplementationEGL::BindBuffer(GLenum target, GLuint buffer) {
  // The target is translated here and in each buffer call below. A call that passed it on raw
  // would reach a different binding point from the one bound here.
  Checked("BindBuffer", [&] { return glBindBuffer(BufferTarget(target), buffer); });
}

void GLES2ImplementationEGL::BindBufferBase(GLenum target, GLuint index, GLuint buffer) {
  // GL also attaches the buffer to the target's general binding point, so a later BufferData on
  // that target changes this buffer.
  Checked("BindBufferBase", [&] { return glBindBufferBase(BufferTarget(target), index, buffer); });
}

void GLES2ImplementationEGL::BindBufferRange(GLenum target, GLuint index, GLuint buffer,
                                             GLintptr offset, GLsizeiptr size) {
  // For uniform buffers the offset must be a multiple of GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT: where
  // that is 256, an offset of 128 is refused with GL_INVALID_VALUE.
  Checked("BindBufferRange",
          [&] { return glBindBufferRange(BufferTarget(target), index, buffer, offset, size); });
}

// The suffixed vertex array calls are served by the unsuffixed functions of ES 3, while errors are
// reported under the name the client used. Array 0 binds the default vertex array.
void GLES2ImplementationEGL::BindVertexArrayOES(GLuint array) {
  Checked("BindVertexArrayOES", [&] { return glBindVertexArray(array); });
}

void GLES2ImplementationEGL::BlendBarrierKHR() {
  Checked("BlendBarrierKHR", [&] { return glBlendBarrier(); });
}

void GLES2ImplementationEGL::BlitFramebufferTALVENOR(GLint src_x0, GLint src_y0, GLint src_x1,
                                                     GLint src_y1, GLint dst_x0, GLint dst_y0,
                                                     GLint dst_x1, GLint dst_y1, GLbitfield mask,
                                                     GLenum filter) {
  Checked("BlitFramebufferTALVENOR", [&] {
    // Corners given in reverse order mirror the image: copying (0, 0, 4, 4) to (0, 4, 4, 0) flips
    // it vertically. A mask with depth or stencil bits needs GL_NEAREST as the filter.
    return glBlitFramebuffer(src_x0, src_y0, src_x1, src_y1, dst_x0, dst_y0, dst_x1, dst_y1, mask,
                             filter);
  });
}

void GLES2ImplementationEGL::BufferData(GLenum target, GLsizeiptr size, const void* data,
                                        GLenum usage) {
  // Null data allocates the store and leaves its contents undefined. Any earlier store of the
  // buffer is discarded, along with a mapping of it.
  Checked("BufferData", [&] { return glBufferData(BufferTarget(target), size, data, usage); });
}

void GLES2ImplementationEGL::BufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                           const void* data) {
  // The range must fit the existing store, which never grows here: 8 bytes at offset 12 of a
  // 16-byte store raise GL_INVALID_VALUE.
  Checked("BufferSubData",
          [&] { return glBufferSubData(BufferTarget(target), offset, size, data); });
}

void GLES2ImplementationEGL::DeleteVertexArraysOES(GLsizei n, const GLuint* arrays) {
  Checked("DeleteVertexArraysOES", [&] { return glDeleteVertexArrays(n, arrays); });
}

void GLES2ImplementationEGL::DrawArraysInstancedANGLE(GLenum mode, GLint first, GLsizei count,
                                                      GLsizei primcount) {
  Checked("DrawArraysInstancedANGLE",
          [&] { return glDrawArraysInstanced(mode, first, count, primcount); });
}

void GLES2ImplementationEGL::DrawBuffersEXT(GLsizei count, const GLenum* bufs) {
  // For a framebuffer object, entry i must be GL_NONE or colour attachment i. To draw to
  // attachment 1 alone, the list is GL_NONE, GL_COLOR_ATTACHMENT1.
  Checked("DrawBuffersEXT", [&] { return glDrawBuffers(count, bufs); });
}

void GLES2ImplementationEGL::DrawElementsInstancedANGLE(GLenum mode, GLsizei count, GLenum type,
                                                        const void* indices, GLsizei primcount) {
  // With an element array buffer bound, indices is a byte offset into it, not a pointer: starting
  // at the sixth GL_UNSIGNED_SHORT after the first means 12 less one index, that is 2 * 6 = 12 for
  // index number 6 counted from 0.
  Checked("DrawElementsInstancedANGLE",
          [&] { return glDrawElementsInstanced(mode, count, type, indices, primcount); });
}

void GLES2ImplementationEGL::FlushMappedBufferRange(GLenum target, GLintptr offset,
                                                    GLsizeiptr size) {
  // The offset counts from the start of the mapped range, not of the buffer: after mapping at 256,
  // flushing at 16 starts at buffer byte 272. The range must have been mapped with
  // GL_MAP_FLUSH_EXPLICIT_BIT.
  Checked("FlushMappedBufferRange",
          [&] { return glFlushMappedBufferRange(BufferTarget(target), offset, size); });
}

void GLES2ImplementationEGL::GenVertexArraysOES(GLsizei n, GLuint* arrays) {
  Checked("GenVertexArraysOES", [&] { return glGenVertexArrays(n, arrays); });
}

void GLES2ImplementationEGL::GetBufferParameteriv(GLenum target, GLenum pname, GLint* params) {
  Checked("GetBufferParameteriv",
          [&] { return glGetBufferParameteriv(BufferTarget(target), pname, params); });
}

GLenum GLES2ImplementationEGL::GetGraphicsResetStatusKHR() {
  // A status recorded by this object wins over the driver's, which may still report no reset after
  // a failed check or a simulated loss.
  if (reset_status_ != GL_NO_ERROR) return reset_status_;
  return Checked("GetGraphicsResetStatusKHR", [&] { return glGetGraphicsResetStatus(); });
}

void* GLES2ImplementationEGL::MapBufferRange(GLenum target, GLintptr offset, GLsizeiptr size,
                                             GLbitfield access) {
  // The pointer passes through Checked unchanged, so the error check runs between mapping and
  // returning. GL gives null when mapping fails, and callers have to test for it.
  return Checked("MapBufferRange",
                 [&] { return glMapBufferRange(BufferTarget(target), offset, size, access); });
}

void GLES2ImplementationEGL::RenderbufferStorageMultisampleEXT(GLenum target, GLsizei samples,
                                                               GLenum internalformat, GLsizei width,
                                                               GLsizei height) {
  Checked("RenderbufferStorageMultisampleEXT", [&] {
    return glRenderbufferStorageMultisample(target, samples, internalformat, width, height);
  });
}

void GLES2ImplementationEGL::RenderbufferStorageMultisampleTALVENOR(GLenum target, GLsizei samples,
                                                                    GLenum internalformat,
                                                                    GLsizei width, GLsizei height) {
  // Makes the same GL call as the EXT variant above; the two differ just in the name an error is
  // reported under. GL may allocate more samples than asked for.
  Checked("RenderbufferStorageMultisampleTALVENOR", [&] {
    return glRenderbufferStorageMultisample(target, samples, internalformat, width, height);
  });
}

void GLES2ImplementationEGL::TexStorage2DEXT(GLenum target, GLsizei levels, GLenum internal_format,
                                             GLsizei width, GLsizei height) {
  // The storage is immutable: its size and format cannot be redefined afterwards, though its
  // pixels can. Levels may not exceed the full mip chain, which for 256 x 64 is 9 (256 down to 1).
  Checked("TexStorage2DEXT",
          [&] { return glTexStorage2D(target, levels, internal_format, width, height); });
}

void GLES2ImplementationEGL::Uniform1f(GLint location, GLfloat x) {
  // ServiceLocation is given no program, so the mapping rests on this object's state, and the
  // right program must be in use before a uniform is set. GL silently ignores a location of -1.
  Checked("Uniform1f", [&] { return glUniform1f(ServiceLocation(location), x); });
}

void GLES2ImplementationEGL::Uniform1fv(GLint location, GLsizei count, const GLfloat* v) {
  Checked("Uniform1fv", [&] { return glUniform1fv(ServiceLocation(location), count, v); });
}

void GLES2ImplementationEGL::Uniform1i(GLint location, GLint x) {
  // Sampler uniforms are set through this call or Uniform1iv, with the number of the texture unit
  // rather than a texture name: 2 stands for GL_TEXTURE2.
  Checked("Uniform1i", [&] { return glUniform1i(ServiceLocation(location), x); });
}

void GLES2ImplementationEGL::Uniform1iv(GLint location, GLsizei count, const GLint* v) {
  Checked("Uniform1iv", [&] { return glUniform1iv(ServiceLocation(location), count, v); });
}

void GLES2ImplementationEGL::Uniform2f(GLint location, GLfloat x, GLfloat y) {
  Checked("Uniform2f", [&] { return glUniform2f(ServiceLocation(location), x, y); });
}

void GLES2ImplementationEGL::Uniform2fv(GLint location, GLsizei count, const GLfloat* v) {
  // In the vector forms count is the number of array elements, not of floats: a count of 3 reads 6
  // floats here.
  Checked("Uniform2fv", [&] { return glUniform2fv(ServiceLocation(location), count, v); });
}

void GLES2ImplementationEGL::Uniform2i(GLint location, GLint x, GLint y) {
  Checked("Uniform2i", [&] { return glUniform2i(ServiceLocation(location), x, y); });
}

void GLES2ImplementationEGL::Uniform2iv(GLint location, GLsizei count, const GLint* v) {
  Checked("Uniform2iv", [&] { return glUniform2iv(ServiceLocation(location), count, v); });
}

void GLES2ImplementationEGL::Uniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z) {
  Checked("Uniform3f", [&] { return glUniform3f(ServiceLocation(location), x, y, z); });
}

void GLES2ImplementationEGL::Uniform3fv(GLint location, GLsizei count, const GLfloat* v) {
  Checked("Uniform3fv", [&] { return glUniform3fv(ServiceLocation(location), count, v); });
}

void GLES2ImplementationEGL::Uniform3i(GLint location, GLint x, GLint y, GLint z) {
  Checked("Uniform3i", [&] { return glUniform3i(ServiceLocation(location), x, y, z); });
}

void GLES2ImplementationEGL::Uniform3iv(GLint location, GLsizei count, const GLint* v) {
  Checked("Uniform3iv", [&] { return glUniform3iv(ServiceLocation(location), count, v); });
}

void GLES2ImplementationEGL::Uniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
  Checked("Uniform4f", [&] { return glUniform4f(ServiceLocation(location), x, y, z, w); });
}

void GLES2ImplementationEGL::Uniform4fv(GLint location, GLsizei count, const GLfloat* v) {
  Checked("Uniform4fv", [&] { return glUniform4fv(ServiceLocation(location), count, v); });
}

void GLES2ImplementationEGL::Uniform4i(GLint location, GLint x, GLint y, GLint z, GLint w) {
  Checked("Uniform4i", [&] { return glUniform4i(ServiceLocation(location), x, y, z, w); });
}

void GLES2ImplementationEGL::Uniform4iv(GLint location, GLsizei count, const GLint* v) {
  Checked("Uniform4iv", [&] { return glUniform4iv(ServiceLocation(location), count, v); });
}

void GLES2ImplementationEGL::UniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose,
                                              const GLfloat* value) {
  // Matrices are read column by column unless transpose is GL_TRUE.
  Checked("UniformMatrix2fv",
          [&] { return glUniformMatrix2fv(ServiceLocation(location), count, transpose, value); });
}

void GLES2ImplementationEGL::UniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose,
                                              const GLfloat* value) {
  // The matrices are packed tightly at 9 floats each, without the column padding that a std140
  // uniform block would have.
  Checked("UniformMatrix3fv",
          [&] { return glUniformMatrix3fv(ServiceLocation(location), count, transpose, value); });
}

void GLES2ImplementationEGL::UniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                              const GLfloat* value) {
  // Reads 16 floats per matrix; untransposed, a translation sits in elements 12 to 14.
  Checked("UniformMatrix4fv",
          [&] { return glUniformMatrix4fv(ServiceLocation(location), count, transpose, value); });
}

void GLES2ImplementationEGL::VertexAttribDivisorANGLE(GLuint index, GLuint divisor) {
  // Divisor 0 advances the attribute per vertex. With divisor 2, six instances read elements 0, 0,
  // 1, 1, 2, 2.
  Checked("VertexAttribDivisorANGLE", [&] { return glVertexAttribDivisor(index, divisor); });
}

}  // namespace gpu::gles2
