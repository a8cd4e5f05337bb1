#ifndef GPU_SKIA_BINDINGS_GLES2_IMPLEMENTATION_WITH_SKIA_RESET_H_
#define GPU_SKIA_BINDINGS_GLES2_IMPLEMENTATION_WITH_SKIA_RESET_H_

#include <cstdint>

#include "platform/gpu/command_buffer/client/gles2_implementation.h"

class GrDirectContext;

namespace skia_bindings {

// The command buffer's GL client for a context that hosts a Skia context: a GL call that
// changes state Skia caches tells the Skia context which part is stale, unless Skia made the
// call itself (its calls are bracketed by the Skia notifications). Lives on the thread that owns
// the GL context; Skia's calls never nest.
class GLES2ImplementationWithSkiaReset : public gpu::gles2::GLES2Implementation {
 public:
  using GLES2Implementation::GLES2Implementation;
  GLES2ImplementationWithSkiaReset(const GLES2ImplementationWithSkiaReset&) = delete;
  GLES2ImplementationWithSkiaReset& operator=(const GLES2ImplementationWithSkiaReset&) = delete;
  ~GLES2ImplementationWithSkiaReset() override;

  // gpu::ContextSupport:
  bool HasGrContextSupport() const override { return true; }
  void SetGrContext(GrDirectContext* gr) override { gr_context_ = gr; }
  void WillCallGLFromSkia() override { calling_from_skia_ = true; }
  void DidCallGLFromSkia() override { calling_from_skia_ = false; }

  // gpu::gles2::GLES2Interface, each followed (or, for buffer bindings and capabilities,
  // preceded) by the reset of the state it changes:
  void ActiveTexture(GLenum texture) override;
  void BindFramebuffer(GLenum target, GLuint framebuffer) override;
  void BindRenderbuffer(GLenum target, GLuint renderbuffer) override;
  void BindTexture(GLenum target, GLuint texture) override;
  void BindVertexArrayOES(GLuint array) override;
  void BlendColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) override;
  void BlendEquation(GLenum mode) override;
  void BlendEquationSeparate(GLenum mode_rgb, GLenum mode_alpha) override;
  void BlendFunc(GLenum sfactor, GLenum dfactor) override;
  void BlendFuncSeparate(GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha,
                         GLenum dst_alpha) override;
  void ColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) override;
  void CoverageModulationTALVENOR(GLenum components) override;
  void DeleteBuffers(GLsizei n, const GLuint* buffers) override;
  void DeleteFramebuffers(GLsizei n, const GLuint* framebuffers) override;
  void DeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) override;
  void DeleteTextures(GLsizei n, const GLuint* textures) override;
  void DeleteVertexArraysOES(GLsizei n, const GLuint* arrays) override;
  void DepthMask(GLboolean flag) override;
  void DisableVertexAttribArray(GLuint index) override;
  void DiscardFramebufferEXT(GLenum target, GLsizei count, const GLenum* attachments) override;
  void EnableVertexAttribArray(GLuint index) override;
  void FramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                            GLint level) override;
  void FramebufferTextureLayer(GLenum target, GLenum attachment, GLuint texture, GLint level,
                               GLint layer) override;
  void FrontFace(GLenum mode) override;
  void LineWidth(GLfloat width) override;
  bool LockDiscardableTextureTALVENOR(GLuint texture_id) override;
  void PixelStorei(GLenum pname, GLint param) override;
  void Scissor(GLint x, GLint y, GLsizei width, GLsizei height) override;
  void StencilFunc(GLenum func, GLint ref, GLuint mask) override;
  void StencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask) override;
  void StencilMask(GLuint mask) override;
  void StencilMaskSeparate(GLenum face, GLuint mask) override;
  void StencilOp(GLenum fail, GLenum zfail, GLenum zpass) override;
  void StencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass) override;
  void UnlockDiscardableTextureTALVENOR(GLuint texture_id) override;
  void UseProgram(GLuint program) override;
  void VertexAttrib1f(GLuint indx, GLfloat x) override;
  void VertexAttrib1fv(GLuint indx, const GLfloat* values) override;
  void VertexAttrib2f(GLuint indx, GLfloat x, GLfloat y) override;
  void VertexAttrib2fv(GLuint indx, const GLfloat* values) override;
  void VertexAttrib3f(GLuint indx, GLfloat x, GLfloat y, GLfloat z) override;
  void VertexAttrib3fv(GLuint indx, const GLfloat* values) override;
  void VertexAttrib4f(GLuint indx, GLfloat x, GLfloat y, GLfloat z, GLfloat w) override;
  void VertexAttrib4fv(GLuint indx, const GLfloat* values) override;
  void VertexAttribDivisorANGLE(GLuint index, GLuint divisor) override;
  void VertexAttribI4i(GLuint indx, GLint x, GLint y, GLint z, GLint w) override;
  void VertexAttribI4iv(GLuint indx, const GLint* values) override;
  void VertexAttribI4ui(GLuint indx, GLuint x, GLuint y, GLuint z, GLuint w) override;
  void VertexAttribI4uiv(GLuint indx, const GLuint* values) override;
  void VertexAttribIPointer(GLuint indx, GLint size, GLenum type, GLsizei stride,
                            const void* ptr) override;
  void VertexAttribPointer(GLuint indx, GLint size, GLenum type, GLboolean normalized,
                           GLsizei stride, const void* ptr) override;
  void Viewport(GLint x, GLint y, GLsizei width, GLsizei height) override;
  void WindowRectanglesEXT(GLenum mode, GLsizei count, const GLint* box) override;
  void BindBuffer(GLenum target, GLuint buffer) override;
  void BindBufferBase(GLenum target, GLuint index, GLuint buffer) override;
  void BindBufferRange(GLenum target, GLuint index, GLuint buffer, GLintptr offset,
                       GLsizeiptr size) override;
  void Enable(GLenum cap) override;
  void Disable(GLenum cap) override;

 private:
  void ResetGrContextIfNeeded(uint32_t state);

  GrDirectContext* gr_context_ = nullptr;
  bool calling_from_skia_ = false;
};

}  // namespace skia_bindings

#endif  // GPU_SKIA_BINDINGS_GLES2_IMPLEMENTATION_WITH_SKIA_RESET_H_
