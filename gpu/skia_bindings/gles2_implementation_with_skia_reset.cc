#include "gpu/skia_bindings/gles2_implementation_with_skia_reset.h"

#include "platform/skia/gr_direct_context.h"

namespace skia_bindings {
namespace {

// GL_FETCH_PER_SAMPLE_ARM and GL_PRIMITIVE_RESTART_FIXED_INDEX, which some headers lack.
constexpr GLenum kFetchPerSampleARM = 0x8F65;
constexpr GLenum kPrimitiveRestartFixedIndex = 0x8D69;
// GL_MULTISAMPLE and GL_FRAMEBUFFER_SRGB, from desktop GL.
constexpr GLenum kMultisample = 0x809D;
constexpr GLenum kFramebufferSRGB = 0x8DB9;

// The cached state that binding a buffer to `target` changes.
uint32_t BufferTargetState(GLenum target) {
  switch (target) {
    case GL_ARRAY_BUFFER:
    case GL_ELEMENT_ARRAY_BUFFER:
      return kVertex_GrGLBackendState;
    case GL_PIXEL_PACK_BUFFER:
    case GL_PIXEL_UNPACK_BUFFER:
    case GL_TEXTURE_BUFFER:
      return kMisc_GrGLBackendState;
    default:
      return 0;
  }
}

// The cached state that enabling or disabling `capability` changes.
uint32_t CapabilityState(GLenum capability) {
  switch (capability) {
    case GL_CULL_FACE:
    case GL_DEPTH_TEST:
    case GL_DITHER:
    case GL_POLYGON_OFFSET_FILL:
    case kFetchPerSampleARM:
      return kMisc_GrGLBackendState;
    case GL_STENCIL_TEST:
      return kStencil_GrGLBackendState;
    case GL_BLEND:
      return kBlend_GrGLBackendState;
    case GL_SCISSOR_TEST:
      return kView_GrGLBackendState;
    case kMultisample:
      return kMSAAEnable_GrGLBackendState;
    case kPrimitiveRestartFixedIndex:
      return kVertex_GrGLBackendState;
    case kFramebufferSRGB:
      return kRenderTarget_GrGLBackendState;
    default:
      return 0;
  }
}

}  // namespace

GLES2ImplementationWithSkiaReset::~GLES2ImplementationWithSkiaReset() = default;

void GLES2ImplementationWithSkiaReset::ResetGrContextIfNeeded(uint32_t state) {
  if (state != 0 && gr_context_ && !calling_from_skia_) gr_context_->resetContext(state);
}

void GLES2ImplementationWithSkiaReset::ActiveTexture(GLenum texture) {
  GLES2Implementation::ActiveTexture(texture);
  ResetGrContextIfNeeded(kTextureBinding_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::BindFramebuffer(GLenum target, GLuint framebuffer) {
  GLES2Implementation::BindFramebuffer(target, framebuffer);
  ResetGrContextIfNeeded(kRenderTarget_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::BindRenderbuffer(GLenum target, GLuint renderbuffer) {
  GLES2Implementation::BindRenderbuffer(target, renderbuffer);
  ResetGrContextIfNeeded(kRenderTarget_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::BindTexture(GLenum target, GLuint texture) {
  GLES2Implementation::BindTexture(target, texture);
  ResetGrContextIfNeeded(kTextureBinding_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::BindVertexArrayOES(GLuint array) {
  GLES2Implementation::BindVertexArrayOES(array);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::BlendColor(GLclampf red, GLclampf green, GLclampf blue,
                                                  GLclampf alpha) {
  GLES2Implementation::BlendColor(red, green, blue, alpha);
  ResetGrContextIfNeeded(kBlend_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::BlendEquation(GLenum mode) {
  GLES2Implementation::BlendEquation(mode);
  ResetGrContextIfNeeded(kBlend_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::BlendEquationSeparate(GLenum mode_rgb, GLenum mode_alpha) {
  GLES2Implementation::BlendEquationSeparate(mode_rgb, mode_alpha);
  ResetGrContextIfNeeded(kBlend_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::BlendFunc(GLenum sfactor, GLenum dfactor) {
  GLES2Implementation::BlendFunc(sfactor, dfactor);
  ResetGrContextIfNeeded(kBlend_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::BlendFuncSeparate(GLenum src_rgb, GLenum dst_rgb,
                                                         GLenum src_alpha, GLenum dst_alpha) {
  GLES2Implementation::BlendFuncSeparate(src_rgb, dst_rgb, src_alpha, dst_alpha);
  ResetGrContextIfNeeded(kBlend_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::ColorMask(GLboolean red, GLboolean green, GLboolean blue,
                                                 GLboolean alpha) {
  GLES2Implementation::ColorMask(red, green, blue, alpha);
  ResetGrContextIfNeeded(kMisc_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::CoverageModulationTALVENOR(GLenum components) {
  GLES2Implementation::CoverageModulationTALVENOR(components);
  ResetGrContextIfNeeded(kMSAAEnable_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::DeleteBuffers(GLsizei n, const GLuint* buffers) {
  GLES2Implementation::DeleteBuffers(n, buffers);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState | kMisc_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::DeleteFramebuffers(GLsizei n, const GLuint* framebuffers) {
  GLES2Implementation::DeleteFramebuffers(n, framebuffers);
  ResetGrContextIfNeeded(kRenderTarget_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::DeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) {
  GLES2Implementation::DeleteRenderbuffers(n, renderbuffers);
  ResetGrContextIfNeeded(kRenderTarget_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::DeleteTextures(GLsizei n, const GLuint* textures) {
  GLES2Implementation::DeleteTextures(n, textures);
  ResetGrContextIfNeeded(kTextureBinding_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::DeleteVertexArraysOES(GLsizei n, const GLuint* arrays) {
  GLES2Implementation::DeleteVertexArraysOES(n, arrays);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::DepthMask(GLboolean flag) {
  GLES2Implementation::DepthMask(flag);
  ResetGrContextIfNeeded(kMisc_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::DisableVertexAttribArray(GLuint index) {
  GLES2Implementation::DisableVertexAttribArray(index);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::DiscardFramebufferEXT(GLenum target, GLsizei count,
                                                             const GLenum* attachments) {
  GLES2Implementation::DiscardFramebufferEXT(target, count, attachments);
  ResetGrContextIfNeeded(kRenderTarget_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::EnableVertexAttribArray(GLuint index) {
  GLES2Implementation::EnableVertexAttribArray(index);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::FramebufferTexture2D(GLenum target, GLenum attachment,
                                                            GLenum textarget, GLuint texture,
                                                            GLint level) {
  GLES2Implementation::FramebufferTexture2D(target, attachment, textarget, texture, level);
  ResetGrContextIfNeeded(kRenderTarget_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::FramebufferTextureLayer(GLenum target, GLenum attachment,
                                                               GLuint texture, GLint level,
                                                               GLint layer) {
  GLES2Implementation::FramebufferTextureLayer(target, attachment, texture, level, layer);
  ResetGrContextIfNeeded(kRenderTarget_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::FrontFace(GLenum mode) {
  GLES2Implementation::FrontFace(mode);
  ResetGrContextIfNeeded(kMisc_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::LineWidth(GLfloat width) {
  GLES2Implementation::LineWidth(width);
  ResetGrContextIfNeeded(kMisc_GrGLBackendState);
}

bool GLES2ImplementationWithSkiaReset::LockDiscardableTextureTALVENOR(GLuint texture_id) {
  const bool result = GLES2Implementation::LockDiscardableTextureTALVENOR(texture_id);
  ResetGrContextIfNeeded(kTextureBinding_GrGLBackendState);
  return result;
}

void GLES2ImplementationWithSkiaReset::PixelStorei(GLenum pname, GLint param) {
  GLES2Implementation::PixelStorei(pname, param);
  ResetGrContextIfNeeded(kPixelStore_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  GLES2Implementation::Scissor(x, y, width, height);
  ResetGrContextIfNeeded(kView_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::StencilFunc(GLenum func, GLint ref, GLuint mask) {
  GLES2Implementation::StencilFunc(func, ref, mask);
  ResetGrContextIfNeeded(kStencil_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::StencilFuncSeparate(GLenum face, GLenum func, GLint ref,
                                                           GLuint mask) {
  GLES2Implementation::StencilFuncSeparate(face, func, ref, mask);
  ResetGrContextIfNeeded(kStencil_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::StencilMask(GLuint mask) {
  GLES2Implementation::StencilMask(mask);
  ResetGrContextIfNeeded(kStencil_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::StencilMaskSeparate(GLenum face, GLuint mask) {
  GLES2Implementation::StencilMaskSeparate(face, mask);
  ResetGrContextIfNeeded(kStencil_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::StencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
  GLES2Implementation::StencilOp(fail, zfail, zpass);
  ResetGrContextIfNeeded(kStencil_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::StencilOpSeparate(GLenum face, GLenum fail, GLenum zfail,
                                                         GLenum zpass) {
  GLES2Implementation::StencilOpSeparate(face, fail, zfail, zpass);
  ResetGrContextIfNeeded(kStencil_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::UnlockDiscardableTextureTALVENOR(GLuint texture_id) {
  GLES2Implementation::UnlockDiscardableTextureTALVENOR(texture_id);
  ResetGrContextIfNeeded(kTextureBinding_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::UseProgram(GLuint program) {
  GLES2Implementation::UseProgram(program);
  ResetGrContextIfNeeded(kProgram_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttrib1f(GLuint indx, GLfloat x) {
  GLES2Implementation::VertexAttrib1f(indx, x);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttrib1fv(GLuint indx, const GLfloat* values) {
  GLES2Implementation::VertexAttrib1fv(indx, values);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttrib2f(GLuint indx, GLfloat x, GLfloat y) {
  GLES2Implementation::VertexAttrib2f(indx, x, y);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttrib2fv(GLuint indx, const GLfloat* values) {
  GLES2Implementation::VertexAttrib2fv(indx, values);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttrib3f(GLuint indx, GLfloat x, GLfloat y,
                                                      GLfloat z) {
  GLES2Implementation::VertexAttrib3f(indx, x, y, z);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttrib3fv(GLuint indx, const GLfloat* values) {
  GLES2Implementation::VertexAttrib3fv(indx, values);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttrib4f(GLuint indx, GLfloat x, GLfloat y, GLfloat z,
                                                      GLfloat w) {
  GLES2Implementation::VertexAttrib4f(indx, x, y, z, w);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttrib4fv(GLuint indx, const GLfloat* values) {
  GLES2Implementation::VertexAttrib4fv(indx, values);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttribDivisorANGLE(GLuint index, GLuint divisor) {
  GLES2Implementation::VertexAttribDivisorANGLE(index, divisor);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttribI4i(GLuint indx, GLint x, GLint y, GLint z,
                                                       GLint w) {
  GLES2Implementation::VertexAttribI4i(indx, x, y, z, w);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttribI4iv(GLuint indx, const GLint* values) {
  GLES2Implementation::VertexAttribI4iv(indx, values);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttribI4ui(GLuint indx, GLuint x, GLuint y, GLuint z,
                                                        GLuint w) {
  GLES2Implementation::VertexAttribI4ui(indx, x, y, z, w);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttribI4uiv(GLuint indx, const GLuint* values) {
  GLES2Implementation::VertexAttribI4uiv(indx, values);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttribIPointer(GLuint indx, GLint size, GLenum type,
                                                            GLsizei stride, const void* ptr) {
  GLES2Implementation::VertexAttribIPointer(indx, size, type, stride, ptr);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::VertexAttribPointer(GLuint indx, GLint size, GLenum type,
                                                           GLboolean normalized, GLsizei stride,
                                                           const void* ptr) {
  GLES2Implementation::VertexAttribPointer(indx, size, type, normalized, stride, ptr);
  ResetGrContextIfNeeded(kVertex_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  GLES2Implementation::Viewport(x, y, width, height);
  ResetGrContextIfNeeded(kView_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::WindowRectanglesEXT(GLenum mode, GLsizei count,
                                                           const GLint* box) {
  GLES2Implementation::WindowRectanglesEXT(mode, count, box);
  ResetGrContextIfNeeded(kView_GrGLBackendState);
}

void GLES2ImplementationWithSkiaReset::BindBuffer(GLenum target, GLuint buffer) {
  ResetGrContextIfNeeded(BufferTargetState(target));
  GLES2Implementation::BindBuffer(target, buffer);
}

void GLES2ImplementationWithSkiaReset::BindBufferBase(GLenum target, GLuint index, GLuint buffer) {
  ResetGrContextIfNeeded(BufferTargetState(target));
  GLES2Implementation::BindBufferBase(target, index, buffer);
}

void GLES2ImplementationWithSkiaReset::BindBufferRange(GLenum target, GLuint index, GLuint buffer,
                                                       GLintptr offset, GLsizeiptr size) {
  ResetGrContextIfNeeded(BufferTargetState(target));
  GLES2Implementation::BindBufferRange(target, index, buffer, offset, size);
}

void GLES2ImplementationWithSkiaReset::Enable(GLenum cap) {
  ResetGrContextIfNeeded(CapabilityState(cap));
  GLES2Implementation::Enable(cap);
}

void GLES2ImplementationWithSkiaReset::Disable(GLenum cap) {
  ResetGrContextIfNeeded(CapabilityState(cap));
  GLES2Implementation::Disable(cap);
}

}  // namespace skia_bindings
