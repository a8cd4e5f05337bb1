// The standard calls, each passed to GL as it is issued (see the class comment).
#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"

namespace gpu::gles2 {

void GLES2ImplementationEGL::ActiveTexture(GLenum texture) {
  Checked("ActiveTexture", [&] { return glActiveTexture(texture); });
}

void GLES2ImplementationEGL::AttachShader(GLuint program, GLuint shader) {
  Checked("AttachShader", [&] { return glAttachShader(program, shader); });
}

void GLES2ImplementationEGL::BindAttribLocation(GLuint program, GLuint index, const char* name) {
  Checked("BindAttribLocation", [&] { return glBindAttribLocation(program, index, name); });
}

void GLES2ImplementationEGL::BindBuffer(GLenum target, GLuint buffer) {
  Checked("BindBuffer", [&] { return glBindBuffer(BufferTarget(target), buffer); });
}

void GLES2ImplementationEGL::BindBufferBase(GLenum target, GLuint index, GLuint buffer) {
  Checked("BindBufferBase", [&] { return glBindBufferBase(BufferTarget(target), index, buffer); });
}

void GLES2ImplementationEGL::BindBufferRange(GLenum target, GLuint index, GLuint buffer,
                                             GLintptr offset, GLsizeiptr size) {
  Checked("BindBufferRange",
          [&] { return glBindBufferRange(BufferTarget(target), index, buffer, offset, size); });
}

void GLES2ImplementationEGL::BindFramebuffer(GLenum target, GLuint framebuffer) {
  Checked("BindFramebuffer", [&] { return glBindFramebuffer(target, framebuffer); });
}

void GLES2ImplementationEGL::BindRenderbuffer(GLenum target, GLuint renderbuffer) {
  Checked("BindRenderbuffer", [&] { return glBindRenderbuffer(target, renderbuffer); });
}

void GLES2ImplementationEGL::BindSampler(GLuint unit, GLuint sampler) {
  Checked("BindSampler", [&] { return glBindSampler(unit, sampler); });
}

void GLES2ImplementationEGL::BindVertexArrayOES(GLuint array) {
  Checked("BindVertexArrayOES", [&] { return glBindVertexArray(array); });
}

void GLES2ImplementationEGL::BlendBarrierKHR() {
  Checked("BlendBarrierKHR", [&] { return glBlendBarrier(); });
}

void GLES2ImplementationEGL::BlendColor(GLclampf red, GLclampf green, GLclampf blue,
                                        GLclampf alpha) {
  Checked("BlendColor", [&] { return glBlendColor(red, green, blue, alpha); });
}

void GLES2ImplementationEGL::BlendEquation(GLenum mode) {
  Checked("BlendEquation", [&] { return glBlendEquation(mode); });
}

void GLES2ImplementationEGL::BlendEquationSeparate(GLenum mode_rgb, GLenum mode_alpha) {
  Checked("BlendEquationSeparate", [&] { return glBlendEquationSeparate(mode_rgb, mode_alpha); });
}

void GLES2ImplementationEGL::BlendFunc(GLenum sfactor, GLenum dfactor) {
  Checked("BlendFunc", [&] { return glBlendFunc(sfactor, dfactor); });
}

void GLES2ImplementationEGL::BlendFuncSeparate(GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha,
                                               GLenum dst_alpha) {
  Checked("BlendFuncSeparate",
          [&] { return glBlendFuncSeparate(src_rgb, dst_rgb, src_alpha, dst_alpha); });
}

void GLES2ImplementationEGL::BlitFramebufferTALVENOR(GLint src_x0, GLint src_y0, GLint src_x1,
                                                     GLint src_y1, GLint dst_x0, GLint dst_y0,
                                                     GLint dst_x1, GLint dst_y1, GLbitfield mask,
                                                     GLenum filter) {
  Checked("BlitFramebufferTALVENOR", [&] {
    return glBlitFramebuffer(src_x0, src_y0, src_x1, src_y1, dst_x0, dst_y0, dst_x1, dst_y1, mask,
                             filter);
  });
}

void GLES2ImplementationEGL::BufferData(GLenum target, GLsizeiptr size, const void* data,
                                        GLenum usage) {
  Checked("BufferData", [&] { return glBufferData(BufferTarget(target), size, data, usage); });
}

void GLES2ImplementationEGL::BufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                           const void* data) {
  Checked("BufferSubData",
          [&] { return glBufferSubData(BufferTarget(target), offset, size, data); });
}

GLenum GLES2ImplementationEGL::CheckFramebufferStatus(GLenum target) {
  return Checked("CheckFramebufferStatus", [&] { return glCheckFramebufferStatus(target); });
}

void GLES2ImplementationEGL::Clear(GLbitfield mask) {
  Checked("Clear", [&] { return glClear(mask); });
}

void GLES2ImplementationEGL::ClearColor(GLclampf red, GLclampf green, GLclampf blue,
                                        GLclampf alpha) {
  Checked("ClearColor", [&] { return glClearColor(red, green, blue, alpha); });
}

void GLES2ImplementationEGL::ClearStencil(GLint s) {
  Checked("ClearStencil", [&] { return glClearStencil(s); });
}

GLenum GLES2ImplementationEGL::ClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) {
  return Checked("ClientWaitSync", [&] { return glClientWaitSync(sync, flags, timeout); });
}

void GLES2ImplementationEGL::ColorMask(GLboolean red, GLboolean green, GLboolean blue,
                                       GLboolean alpha) {
  Checked("ColorMask", [&] { return glColorMask(red, green, blue, alpha); });
}

void GLES2ImplementationEGL::CompressedTexImage2D(GLenum target, GLint level, GLenum internalformat,
                                                  GLsizei width, GLsizei height, GLint border,
                                                  GLsizei image_size, const void* data) {
  Checked("CompressedTexImage2D", [&] {
    return glCompressedTexImage2D(target, level, internalformat, width, height, border, image_size,
                                  data);
  });
}

void GLES2ImplementationEGL::CompressedTexSubImage2D(GLenum target, GLint level, GLint xoffset,
                                                     GLint yoffset, GLsizei width, GLsizei height,
                                                     GLenum format, GLsizei image_size,
                                                     const void* data) {
  Checked("CompressedTexSubImage2D", [&] {
    return glCompressedTexSubImage2D(target, level, xoffset, yoffset, width, height, format,
                                     image_size, data);
  });
}

void GLES2ImplementationEGL::CopyTexImage2D(GLenum target, GLint level, GLenum internalformat,
                                            GLint x, GLint y, GLsizei width, GLsizei height,
                                            GLint border) {
  Checked("CopyTexImage2D", [&] {
    return glCopyTexImage2D(target, level, internalformat, x, y, width, height, border);
  });
}

void GLES2ImplementationEGL::CopyTexSubImage2D(GLenum target, GLint level, GLint xoffset,
                                               GLint yoffset, GLint x, GLint y, GLsizei width,
                                               GLsizei height) {
  Checked("CopyTexSubImage2D", [&] {
    return glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
  });
}

GLuint GLES2ImplementationEGL::CreateProgram() {
  return Checked("CreateProgram", [&] { return glCreateProgram(); });
}

GLuint GLES2ImplementationEGL::CreateShader(GLenum type) {
  return Checked("CreateShader", [&] { return glCreateShader(type); });
}

void GLES2ImplementationEGL::CullFace(GLenum mode) {
  Checked("CullFace", [&] { return glCullFace(mode); });
}

void GLES2ImplementationEGL::DeleteBuffers(GLsizei n, const GLuint* buffers) {
  Checked("DeleteBuffers", [&] { return glDeleteBuffers(n, buffers); });
}

void GLES2ImplementationEGL::DeleteFramebuffers(GLsizei n, const GLuint* framebuffers) {
  Checked("DeleteFramebuffers", [&] { return glDeleteFramebuffers(n, framebuffers); });
}

void GLES2ImplementationEGL::DeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) {
  Checked("DeleteRenderbuffers", [&] { return glDeleteRenderbuffers(n, renderbuffers); });
}

void GLES2ImplementationEGL::DeleteSamplers(GLsizei n, const GLuint* samplers) {
  Checked("DeleteSamplers", [&] { return glDeleteSamplers(n, samplers); });
}

void GLES2ImplementationEGL::DeleteShader(GLuint shader) {
  Checked("DeleteShader", [&] { return glDeleteShader(shader); });
}

void GLES2ImplementationEGL::DeleteSync(GLsync sync) {
  Checked("DeleteSync", [&] { return glDeleteSync(sync); });
}

void GLES2ImplementationEGL::DeleteVertexArraysOES(GLsizei n, const GLuint* arrays) {
  Checked("DeleteVertexArraysOES", [&] { return glDeleteVertexArrays(n, arrays); });
}

void GLES2ImplementationEGL::DepthMask(GLboolean flag) {
  Checked("DepthMask", [&] { return glDepthMask(flag); });
}

void GLES2ImplementationEGL::Disable(GLenum cap) {
  Checked("Disable", [&] { return glDisable(cap); });
}

void GLES2ImplementationEGL::DisableVertexAttribArray(GLuint index) {
  Checked("DisableVertexAttribArray", [&] { return glDisableVertexAttribArray(index); });
}

void GLES2ImplementationEGL::DrawArrays(GLenum mode, GLint first, GLsizei count) {
  Checked("DrawArrays", [&] { return glDrawArrays(mode, first, count); });
}

void GLES2ImplementationEGL::DrawArraysInstancedANGLE(GLenum mode, GLint first, GLsizei count,
                                                      GLsizei primcount) {
  Checked("DrawArraysInstancedANGLE",
          [&] { return glDrawArraysInstanced(mode, first, count, primcount); });
}

void GLES2ImplementationEGL::DrawBuffersEXT(GLsizei count, const GLenum* bufs) {
  Checked("DrawBuffersEXT", [&] { return glDrawBuffers(count, bufs); });
}

void GLES2ImplementationEGL::DrawElements(GLenum mode, GLsizei count, GLenum type,
                                          const void* indices) {
  Checked("DrawElements", [&] { return glDrawElements(mode, count, type, indices); });
}

void GLES2ImplementationEGL::DrawElementsInstancedANGLE(GLenum mode, GLsizei count, GLenum type,
                                                        const void* indices, GLsizei primcount) {
  Checked("DrawElementsInstancedANGLE",
          [&] { return glDrawElementsInstanced(mode, count, type, indices, primcount); });
}

void GLES2ImplementationEGL::DrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count,
                                               GLenum type, const void* indices) {
  Checked("DrawRangeElements",
          [&] { return glDrawRangeElements(mode, start, end, count, type, indices); });
}

void GLES2ImplementationEGL::Enable(GLenum cap) {
  Checked("Enable", [&] { return glEnable(cap); });
}

void GLES2ImplementationEGL::EnableVertexAttribArray(GLuint index) {
  Checked("EnableVertexAttribArray", [&] { return glEnableVertexAttribArray(index); });
}

GLsync GLES2ImplementationEGL::FenceSync(GLenum condition, GLbitfield flags) {
  return Checked("FenceSync", [&] { return glFenceSync(condition, flags); });
}

void GLES2ImplementationEGL::Finish() {
  Checked("Finish", [&] { return glFinish(); });
}

void GLES2ImplementationEGL::Flush() {
  Checked("Flush", [&] { return glFlush(); });
}

void GLES2ImplementationEGL::FlushMappedBufferRange(GLenum target, GLintptr offset,
                                                    GLsizeiptr size) {
  Checked("FlushMappedBufferRange",
          [&] { return glFlushMappedBufferRange(BufferTarget(target), offset, size); });
}

void GLES2ImplementationEGL::FramebufferRenderbuffer(GLenum target, GLenum attachment,
                                                     GLenum renderbuffertarget,
                                                     GLuint renderbuffer) {
  Checked("FramebufferRenderbuffer", [&] {
    return glFramebufferRenderbuffer(target, attachment, renderbuffertarget, renderbuffer);
  });
}

void GLES2ImplementationEGL::FramebufferTexture2D(GLenum target, GLenum attachment,
                                                  GLenum textarget, GLuint texture, GLint level) {
  Checked("FramebufferTexture2D",
          [&] { return glFramebufferTexture2D(target, attachment, textarget, texture, level); });
}

void GLES2ImplementationEGL::FramebufferTextureLayer(GLenum target, GLenum attachment,
                                                     GLuint texture, GLint level, GLint layer) {
  Checked("FramebufferTextureLayer",
          [&] { return glFramebufferTextureLayer(target, attachment, texture, level, layer); });
}

void GLES2ImplementationEGL::FrontFace(GLenum mode) {
  Checked("FrontFace", [&] { return glFrontFace(mode); });
}

void GLES2ImplementationEGL::GenBuffers(GLsizei n, GLuint* buffers) {
  Checked("GenBuffers", [&] { return glGenBuffers(n, buffers); });
}

void GLES2ImplementationEGL::GenFramebuffers(GLsizei n, GLuint* framebuffers) {
  Checked("GenFramebuffers", [&] { return glGenFramebuffers(n, framebuffers); });
}

void GLES2ImplementationEGL::GenRenderbuffers(GLsizei n, GLuint* renderbuffers) {
  Checked("GenRenderbuffers", [&] { return glGenRenderbuffers(n, renderbuffers); });
}

void GLES2ImplementationEGL::GenSamplers(GLsizei n, GLuint* samplers) {
  Checked("GenSamplers", [&] { return glGenSamplers(n, samplers); });
}

void GLES2ImplementationEGL::GenTextures(GLsizei n, GLuint* textures) {
  Checked("GenTextures", [&] { return glGenTextures(n, textures); });
}

void GLES2ImplementationEGL::GenVertexArraysOES(GLsizei n, GLuint* arrays) {
  Checked("GenVertexArraysOES", [&] { return glGenVertexArrays(n, arrays); });
}

void GLES2ImplementationEGL::GenerateMipmap(GLenum target) {
  Checked("GenerateMipmap", [&] { return glGenerateMipmap(target); });
}

void GLES2ImplementationEGL::GetBufferParameteriv(GLenum target, GLenum pname, GLint* params) {
  Checked("GetBufferParameteriv",
          [&] { return glGetBufferParameteriv(BufferTarget(target), pname, params); });
}

void GLES2ImplementationEGL::GetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment,
                                                                 GLenum pname, GLint* params) {
  Checked("GetFramebufferAttachmentParameteriv",
          [&] { return glGetFramebufferAttachmentParameteriv(target, attachment, pname, params); });
}

GLenum GLES2ImplementationEGL::GetGraphicsResetStatusKHR() {
  if (simulated_reset_status_ != GL_NO_ERROR) return simulated_reset_status_;
  return Checked("GetGraphicsResetStatusKHR", [&] { return glGetGraphicsResetStatus(); });
}

void GLES2ImplementationEGL::GetIntegerv(GLenum pname, GLint* params) {
  Checked("GetIntegerv", [&] { return glGetIntegerv(pname, params); });
}

void GLES2ImplementationEGL::GetInternalformativ(GLenum target, GLenum format, GLenum pname,
                                                 GLsizei buf_size, GLint* params) {
  Checked("GetInternalformativ",
          [&] { return glGetInternalformativ(target, format, pname, buf_size, params); });
}

void GLES2ImplementationEGL::GetProgramInfoLog(GLuint program, GLsizei bufsize, GLsizei* length,
                                               char* infolog) {
  Checked("GetProgramInfoLog",
          [&] { return glGetProgramInfoLog(program, bufsize, length, infolog); });
}

void GLES2ImplementationEGL::GetProgramiv(GLuint program, GLenum pname, GLint* params) {
  Checked("GetProgramiv", [&] { return glGetProgramiv(program, pname, params); });
}

void GLES2ImplementationEGL::GetRenderbufferParameteriv(GLenum target, GLenum pname,
                                                        GLint* params) {
  Checked("GetRenderbufferParameteriv",
          [&] { return glGetRenderbufferParameteriv(target, pname, params); });
}

void GLES2ImplementationEGL::GetShaderInfoLog(GLuint shader, GLsizei bufsize, GLsizei* length,
                                              char* infolog) {
  Checked("GetShaderInfoLog", [&] { return glGetShaderInfoLog(shader, bufsize, length, infolog); });
}

void GLES2ImplementationEGL::GetShaderPrecisionFormat(GLenum shadertype, GLenum precisiontype,
                                                      GLint* range, GLint* precision) {
  Checked("GetShaderPrecisionFormat",
          [&] { return glGetShaderPrecisionFormat(shadertype, precisiontype, range, precision); });
}

void GLES2ImplementationEGL::GetShaderiv(GLuint shader, GLenum pname, GLint* params) {
  Checked("GetShaderiv", [&] { return glGetShaderiv(shader, pname, params); });
}

const GLubyte* GLES2ImplementationEGL::GetString(GLenum name) {
  return Checked("GetString", [&] { return glGetString(name); });
}

const GLubyte* GLES2ImplementationEGL::GetStringi(GLenum name, GLuint index) {
  return Checked("GetStringi", [&] { return glGetStringi(name, index); });
}

void GLES2ImplementationEGL::InvalidateFramebuffer(GLenum target, GLsizei count,
                                                   const GLenum* attachments) {
  Checked("InvalidateFramebuffer",
          [&] { return glInvalidateFramebuffer(target, count, attachments); });
}

void GLES2ImplementationEGL::InvalidateSubFramebuffer(GLenum target, GLsizei count,
                                                      const GLenum* attachments, GLint x, GLint y,
                                                      GLsizei width, GLsizei height) {
  Checked("InvalidateSubFramebuffer", [&] {
    return glInvalidateSubFramebuffer(target, count, attachments, x, y, width, height);
  });
}

GLboolean GLES2ImplementationEGL::IsSync(GLsync sync) {
  return Checked("IsSync", [&] { return glIsSync(sync); });
}

GLboolean GLES2ImplementationEGL::IsTexture(GLuint texture) {
  return Checked("IsTexture", [&] { return glIsTexture(texture); });
}

void GLES2ImplementationEGL::LineWidth(GLfloat width) {
  Checked("LineWidth", [&] { return glLineWidth(width); });
}

void* GLES2ImplementationEGL::MapBufferRange(GLenum target, GLintptr offset, GLsizeiptr size,
                                             GLbitfield access) {
  return Checked("MapBufferRange",
                 [&] { return glMapBufferRange(BufferTarget(target), offset, size, access); });
}

void GLES2ImplementationEGL::PixelStorei(GLenum pname, GLint param) {
  Checked("PixelStorei", [&] { return glPixelStorei(pname, param); });
}

void GLES2ImplementationEGL::ReadBuffer(GLenum src) {
  Checked("ReadBuffer", [&] { return glReadBuffer(src); });
}

void GLES2ImplementationEGL::ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height,
                                        GLenum format, GLenum type, void* pixels) {
  Checked("ReadPixels", [&] { return glReadPixels(x, y, width, height, format, type, pixels); });
}

void GLES2ImplementationEGL::ReleaseShaderCompiler() {
  Checked("ReleaseShaderCompiler", [&] { return glReleaseShaderCompiler(); });
}

void GLES2ImplementationEGL::RenderbufferStorage(GLenum target, GLenum internalformat,
                                                 GLsizei width, GLsizei height) {
  Checked("RenderbufferStorage",
          [&] { return glRenderbufferStorage(target, internalformat, width, height); });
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
  Checked("RenderbufferStorageMultisampleTALVENOR", [&] {
    return glRenderbufferStorageMultisample(target, samples, internalformat, width, height);
  });
}

void GLES2ImplementationEGL::SamplerParameteri(GLuint sampler, GLenum pname, GLint param) {
  Checked("SamplerParameteri", [&] { return glSamplerParameteri(sampler, pname, param); });
}

void GLES2ImplementationEGL::SamplerParameteriv(GLuint sampler, GLenum pname, const GLint* params) {
  Checked("SamplerParameteriv", [&] { return glSamplerParameteriv(sampler, pname, params); });
}

void GLES2ImplementationEGL::Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  Checked("Scissor", [&] { return glScissor(x, y, width, height); });
}

void GLES2ImplementationEGL::ShaderSource(GLuint shader, GLsizei count, const GLchar* const* str,
                                          const GLint* length) {
  Checked("ShaderSource", [&] { return glShaderSource(shader, count, str, length); });
}

void GLES2ImplementationEGL::StencilFunc(GLenum func, GLint ref, GLuint mask) {
  Checked("StencilFunc", [&] { return glStencilFunc(func, ref, mask); });
}

void GLES2ImplementationEGL::StencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask) {
  Checked("StencilFuncSeparate", [&] { return glStencilFuncSeparate(face, func, ref, mask); });
}

void GLES2ImplementationEGL::StencilMask(GLuint mask) {
  Checked("StencilMask", [&] { return glStencilMask(mask); });
}

void GLES2ImplementationEGL::StencilMaskSeparate(GLenum face, GLuint mask) {
  Checked("StencilMaskSeparate", [&] { return glStencilMaskSeparate(face, mask); });
}

void GLES2ImplementationEGL::StencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
  Checked("StencilOp", [&] { return glStencilOp(fail, zfail, zpass); });
}

void GLES2ImplementationEGL::StencilOpSeparate(GLenum face, GLenum fail, GLenum zfail,
                                               GLenum zpass) {
  Checked("StencilOpSeparate", [&] { return glStencilOpSeparate(face, fail, zfail, zpass); });
}

void GLES2ImplementationEGL::TexImage2D(GLenum target, GLint level, GLint internalformat,
                                        GLsizei width, GLsizei height, GLint border, GLenum format,
                                        GLenum type, const void* pixels) {
  Checked("TexImage2D", [&] {
    return glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
  });
}

void GLES2ImplementationEGL::TexParameterf(GLenum target, GLenum pname, GLfloat param) {
  Checked("TexParameterf", [&] { return glTexParameterf(target, pname, param); });
}

void GLES2ImplementationEGL::TexParameterfv(GLenum target, GLenum pname, const GLfloat* params) {
  Checked("TexParameterfv", [&] { return glTexParameterfv(target, pname, params); });
}

void GLES2ImplementationEGL::TexParameteriv(GLenum target, GLenum pname, const GLint* params) {
  Checked("TexParameteriv", [&] { return glTexParameteriv(target, pname, params); });
}

void GLES2ImplementationEGL::TexStorage2DEXT(GLenum target, GLsizei levels, GLenum internal_format,
                                             GLsizei width, GLsizei height) {
  Checked("TexStorage2DEXT",
          [&] { return glTexStorage2D(target, levels, internal_format, width, height); });
}

void GLES2ImplementationEGL::TexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                           GLsizei width, GLsizei height, GLenum format,
                                           GLenum type, const void* pixels) {
  Checked("TexSubImage2D", [&] {
    return glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
  });
}

void GLES2ImplementationEGL::Uniform1f(GLint location, GLfloat x) {
  Checked("Uniform1f", [&] { return glUniform1f(ServiceLocation(location), x); });
}

void GLES2ImplementationEGL::Uniform1fv(GLint location, GLsizei count, const GLfloat* v) {
  Checked("Uniform1fv", [&] { return glUniform1fv(ServiceLocation(location), count, v); });
}

void GLES2ImplementationEGL::Uniform1i(GLint location, GLint x) {
  Checked("Uniform1i", [&] { return glUniform1i(ServiceLocation(location), x); });
}

void GLES2ImplementationEGL::Uniform1iv(GLint location, GLsizei count, const GLint* v) {
  Checked("Uniform1iv", [&] { return glUniform1iv(ServiceLocation(location), count, v); });
}

void GLES2ImplementationEGL::Uniform2f(GLint location, GLfloat x, GLfloat y) {
  Checked("Uniform2f", [&] { return glUniform2f(ServiceLocation(location), x, y); });
}

void GLES2ImplementationEGL::Uniform2fv(GLint location, GLsizei count, const GLfloat* v) {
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
  Checked("UniformMatrix2fv",
          [&] { return glUniformMatrix2fv(ServiceLocation(location), count, transpose, value); });
}

void GLES2ImplementationEGL::UniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose,
                                              const GLfloat* value) {
  Checked("UniformMatrix3fv",
          [&] { return glUniformMatrix3fv(ServiceLocation(location), count, transpose, value); });
}

void GLES2ImplementationEGL::UniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                              const GLfloat* value) {
  Checked("UniformMatrix4fv",
          [&] { return glUniformMatrix4fv(ServiceLocation(location), count, transpose, value); });
}

void GLES2ImplementationEGL::VertexAttrib1f(GLuint indx, GLfloat x) {
  Checked("VertexAttrib1f", [&] { return glVertexAttrib1f(indx, x); });
}

void GLES2ImplementationEGL::VertexAttrib1fv(GLuint indx, const GLfloat* values) {
  Checked("VertexAttrib1fv", [&] { return glVertexAttrib1fv(indx, values); });
}

void GLES2ImplementationEGL::VertexAttrib2f(GLuint indx, GLfloat x, GLfloat y) {
  Checked("VertexAttrib2f", [&] { return glVertexAttrib2f(indx, x, y); });
}

void GLES2ImplementationEGL::VertexAttrib2fv(GLuint indx, const GLfloat* values) {
  Checked("VertexAttrib2fv", [&] { return glVertexAttrib2fv(indx, values); });
}

void GLES2ImplementationEGL::VertexAttrib3f(GLuint indx, GLfloat x, GLfloat y, GLfloat z) {
  Checked("VertexAttrib3f", [&] { return glVertexAttrib3f(indx, x, y, z); });
}

void GLES2ImplementationEGL::VertexAttrib3fv(GLuint indx, const GLfloat* values) {
  Checked("VertexAttrib3fv", [&] { return glVertexAttrib3fv(indx, values); });
}

void GLES2ImplementationEGL::VertexAttrib4f(GLuint indx, GLfloat x, GLfloat y, GLfloat z,
                                            GLfloat w) {
  Checked("VertexAttrib4f", [&] { return glVertexAttrib4f(indx, x, y, z, w); });
}

void GLES2ImplementationEGL::VertexAttrib4fv(GLuint indx, const GLfloat* values) {
  Checked("VertexAttrib4fv", [&] { return glVertexAttrib4fv(indx, values); });
}

void GLES2ImplementationEGL::VertexAttribDivisorANGLE(GLuint index, GLuint divisor) {
  Checked("VertexAttribDivisorANGLE", [&] { return glVertexAttribDivisor(index, divisor); });
}

void GLES2ImplementationEGL::VertexAttribI4i(GLuint indx, GLint x, GLint y, GLint z, GLint w) {
  Checked("VertexAttribI4i", [&] { return glVertexAttribI4i(indx, x, y, z, w); });
}

void GLES2ImplementationEGL::VertexAttribI4iv(GLuint indx, const GLint* values) {
  Checked("VertexAttribI4iv", [&] { return glVertexAttribI4iv(indx, values); });
}

void GLES2ImplementationEGL::VertexAttribI4ui(GLuint indx, GLuint x, GLuint y, GLuint z, GLuint w) {
  Checked("VertexAttribI4ui", [&] { return glVertexAttribI4ui(indx, x, y, z, w); });
}

void GLES2ImplementationEGL::VertexAttribI4uiv(GLuint indx, const GLuint* values) {
  Checked("VertexAttribI4uiv", [&] { return glVertexAttribI4uiv(indx, values); });
}

void GLES2ImplementationEGL::VertexAttribIPointer(GLuint indx, GLint size, GLenum type,
                                                  GLsizei stride, const void* ptr) {
  Checked("VertexAttribIPointer",
          [&] { return glVertexAttribIPointer(indx, size, type, stride, ptr); });
}

void GLES2ImplementationEGL::VertexAttribPointer(GLuint indx, GLint size, GLenum type,
                                                 GLboolean normalized, GLsizei stride,
                                                 const void* ptr) {
  Checked("VertexAttribPointer",
          [&] { return glVertexAttribPointer(indx, size, type, normalized, stride, ptr); });
}

void GLES2ImplementationEGL::Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  Checked("Viewport", [&] { return glViewport(x, y, width, height); });
}

void GLES2ImplementationEGL::WaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) {
  Checked("WaitSync", [&] { return glWaitSync(sync, flags, timeout); });
}

}  // namespace gpu::gles2
