#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_INTERFACE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_INTERFACE_H_

#include <cstdint>

#include "platform/gl/gl_bindings.h"
#include "platform/gpu/mailbox.h"
#include "platform/gpu/sync_token.h"

namespace gfx {
class ColorSpace;
class GpuFence;
}  // namespace gfx

// A colour space as the GL client passes it to the service.
using GLcolorSpace = const gfx::ColorSpace*;

namespace gpu::gles2 {

// The GL command stream of a GPU context. Every call returns at once; commands run in issue
// order. Standard calls keep their OpenGL ES meaning; the TALVENOR calls are the command
// buffer's own: sync tokens, shared images, the pixel-pack transfer buffer
// (GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR), uniform locations chosen by the client, and the
// overlay and presentation calls that go with the next swap.
class GLES2Interface {
 public:
  virtual ~GLES2Interface() = default;

  virtual void ActiveTexture(GLenum texture) = 0;
  virtual void AttachShader(GLuint program, GLuint shader) = 0;
  virtual void BeginBatchReadAccessSharedImageTALVENOR() = 0;
  virtual void BeginQueryEXT(GLenum target, GLuint id) = 0;
  virtual void BeginSharedImageAccessDirectTALVENOR(GLuint texture, GLenum mode) = 0;
  virtual void BindAttribLocation(GLuint program, GLuint index, const char* name) = 0;
  virtual void BindBuffer(GLenum target, GLuint buffer) = 0;
  virtual void BindBufferBase(GLenum target, GLuint index, GLuint buffer) = 0;
  virtual void BindBufferRange(GLenum target, GLuint index, GLuint buffer, GLintptr offset,
                               GLsizeiptr size) = 0;
  virtual void BindFragDataLocationEXT(GLuint program, GLuint color_number, const char* name) = 0;
  virtual void BindFragDataLocationIndexedEXT(GLuint program, GLuint color_number, GLuint index,
                                              const char* name) = 0;
  virtual void BindFramebuffer(GLenum target, GLuint framebuffer) = 0;
  virtual void BindRenderbuffer(GLenum target, GLuint renderbuffer) = 0;
  virtual void BindSampler(GLuint unit, GLuint sampler) = 0;
  virtual void BindTexture(GLenum target, GLuint texture) = 0;
  virtual void BindUniformLocationTALVENOR(GLuint program, GLint location, const char* name) = 0;
  virtual void BindVertexArrayOES(GLuint array) = 0;
  virtual void BlendBarrierKHR() = 0;
  virtual void BlendColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) = 0;
  virtual void BlendEquation(GLenum mode) = 0;
  virtual void BlendEquationSeparate(GLenum mode_rgb, GLenum mode_alpha) = 0;
  virtual void BlendFunc(GLenum sfactor, GLenum dfactor) = 0;
  virtual void BlendFuncSeparate(GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha,
                                 GLenum dst_alpha) = 0;
  virtual void BlitFramebufferTALVENOR(GLint src_x0, GLint src_y0, GLint src_x1, GLint src_y1,
                                       GLint dst_x0, GLint dst_y0, GLint dst_x1, GLint dst_y1,
                                       GLbitfield mask, GLenum filter) = 0;
  virtual void BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) = 0;
  virtual void BufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) = 0;
  virtual GLenum CheckFramebufferStatus(GLenum target) = 0;
  virtual void Clear(GLbitfield mask) = 0;
  virtual void ClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) = 0;
  virtual void ClearStencil(GLint s) = 0;
  virtual GLenum ClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) = 0;
  virtual void ColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) = 0;
  virtual void CompileShader(GLuint shader) = 0;
  virtual void CompressedTexImage2D(GLenum target, GLint level, GLenum internalformat,
                                    GLsizei width, GLsizei height, GLint border, GLsizei image_size,
                                    const void* data) = 0;
  virtual void CompressedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                       GLsizei width, GLsizei height, GLenum format,
                                       GLsizei image_size, const void* data) = 0;
  virtual void CopySubTextureTALVENOR(GLuint source_id, GLint source_level, GLenum dest_target,
                                      GLuint dest_id, GLint dest_level, GLint xoffset,
                                      GLint yoffset, GLint x, GLint y, GLsizei width,
                                      GLsizei height, GLboolean unpack_flip_y,
                                      GLboolean unpack_premultiply_alpha,
                                      GLboolean unpack_unmultiply_alpha) = 0;
  virtual void CopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y,
                              GLsizei width, GLsizei height, GLint border) = 0;
  virtual void CopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x,
                                 GLint y, GLsizei width, GLsizei height) = 0;
  virtual void CoverageModulationTALVENOR(GLenum components) = 0;
  virtual GLuint CreateAndTexStorage2DSharedImageTALVENOR(const Mailbox& mailbox) = 0;
  virtual GLuint CreateClientGpuFenceTALVENOR(const gfx::GpuFence* source) = 0;
  virtual GLuint CreateGpuFenceTALVENOR() = 0;
  virtual GLuint CreateProgram() = 0;
  virtual GLuint CreateShader(GLenum type) = 0;
  virtual void CullFace(GLenum mode) = 0;
  virtual void DeleteBuffers(GLsizei n, const GLuint* buffers) = 0;
  virtual void DeleteFramebuffers(GLsizei n, const GLuint* framebuffers) = 0;
  virtual void DeleteProgram(GLuint program) = 0;
  virtual void DeleteQueriesEXT(GLsizei n, const GLuint* queries) = 0;
  virtual void DeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) = 0;
  virtual void DeleteSamplers(GLsizei n, const GLuint* samplers) = 0;
  virtual void DeleteShader(GLuint shader) = 0;
  virtual void DeleteSync(GLsync sync) = 0;
  virtual void DeleteTextures(GLsizei n, const GLuint* textures) = 0;
  virtual void DeleteVertexArraysOES(GLsizei n, const GLuint* arrays) = 0;
  virtual void DepthMask(GLboolean flag) = 0;
  virtual void DestroyGpuFenceTALVENOR(GLuint gpu_fence_id) = 0;
  virtual void Disable(GLenum cap) = 0;
  virtual void DisableVertexAttribArray(GLuint index) = 0;
  virtual void DiscardBackbufferTALVENOR() = 0;
  virtual void DiscardFramebufferEXT(GLenum target, GLsizei count, const GLenum* attachments) = 0;
  virtual void DrawArrays(GLenum mode, GLint first, GLsizei count) = 0;
  virtual void DrawArraysInstancedANGLE(GLenum mode, GLint first, GLsizei count,
                                        GLsizei primcount) = 0;
  virtual void DrawBuffersEXT(GLsizei count, const GLenum* bufs) = 0;
  virtual void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) = 0;
  virtual void DrawElementsInstancedANGLE(GLenum mode, GLsizei count, GLenum type,
                                          const void* indices, GLsizei primcount) = 0;
  virtual void DrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                 const void* indices) = 0;
  virtual void Enable(GLenum cap) = 0;
  virtual void EnableVertexAttribArray(GLuint index) = 0;
  virtual void EndBatchReadAccessSharedImageTALVENOR() = 0;
  virtual void EndQueryEXT(GLenum target) = 0;
  virtual void EndSharedImageAccessDirectTALVENOR(GLuint texture) = 0;
  virtual GLsync FenceSync(GLenum condition, GLbitfield flags) = 0;
  virtual void Finish() = 0;
  virtual void Flush() = 0;
  virtual void FlushMappedBufferRange(GLenum target, GLintptr offset, GLsizeiptr size) = 0;
  virtual void FramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                                       GLuint renderbuffer) = 0;
  virtual void FramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget,
                                    GLuint texture, GLint level) = 0;
  virtual void FramebufferTexture2DMultisampleEXT(GLenum target, GLenum attachment,
                                                  GLenum textarget, GLuint texture, GLint level,
                                                  GLsizei samples) = 0;
  virtual void FramebufferTextureLayer(GLenum target, GLenum attachment, GLuint texture,
                                       GLint level, GLint layer) = 0;
  virtual void FrontFace(GLenum mode) = 0;
  virtual void GenBuffers(GLsizei n, GLuint* buffers) = 0;
  virtual void GenFramebuffers(GLsizei n, GLuint* framebuffers) = 0;
  virtual void GenQueriesEXT(GLsizei n, GLuint* queries) = 0;
  virtual void GenRenderbuffers(GLsizei n, GLuint* renderbuffers) = 0;
  virtual void GenSamplers(GLsizei n, GLuint* samplers) = 0;
  virtual void GenSyncTokenTALVENOR(SyncToken* sync_token) = 0;
  virtual void GenTextures(GLsizei n, GLuint* textures) = 0;
  virtual void GenUnverifiedSyncTokenTALVENOR(SyncToken* sync_token) = 0;
  virtual void GenVertexArraysOES(GLsizei n, GLuint* arrays) = 0;
  virtual void GenerateMipmap(GLenum target) = 0;
  virtual void GetBufferParameteriv(GLenum target, GLenum pname, GLint* params) = 0;
  virtual GLenum GetError() = 0;
  virtual void GetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum pname,
                                                   GLint* params) = 0;
  virtual GLenum GetGraphicsResetStatusKHR() = 0;
  virtual void GetIntegerv(GLenum pname, GLint* params) = 0;
  virtual void GetInternalformativ(GLenum target, GLenum format, GLenum pname, GLsizei buf_size,
                                   GLint* params) = 0;
  virtual void GetProgramInfoLog(GLuint program, GLsizei bufsize, GLsizei* length,
                                 char* infolog) = 0;
  virtual void GetProgramiv(GLuint program, GLenum pname, GLint* params) = 0;
  virtual void GetQueryObjectui64vEXT(GLuint id, GLenum pname, GLuint64* params) = 0;
  virtual void GetQueryObjectuivEXT(GLuint id, GLenum pname, GLuint* params) = 0;
  virtual void GetQueryivEXT(GLenum target, GLenum pname, GLint* params) = 0;
  virtual void GetRenderbufferParameteriv(GLenum target, GLenum pname, GLint* params) = 0;
  virtual void GetShaderInfoLog(GLuint shader, GLsizei bufsize, GLsizei* length, char* infolog) = 0;
  virtual void GetShaderPrecisionFormat(GLenum shadertype, GLenum precisiontype, GLint* range,
                                        GLint* precision) = 0;
  virtual void GetShaderiv(GLuint shader, GLenum pname, GLint* params) = 0;
  virtual const GLubyte* GetString(GLenum name) = 0;
  virtual const GLubyte* GetStringi(GLenum name, GLuint index) = 0;
  virtual GLint GetUniformLocation(GLuint program, const char* name) = 0;
  virtual void InsertEventMarkerEXT(GLsizei length, const GLchar* marker) = 0;
  virtual void InvalidateFramebuffer(GLenum target, GLsizei count, const GLenum* attachments) = 0;
  virtual void InvalidateSubFramebuffer(GLenum target, GLsizei count, const GLenum* attachments,
                                        GLint x, GLint y, GLsizei width, GLsizei height) = 0;
  virtual GLboolean IsSync(GLsync sync) = 0;
  virtual GLboolean IsTexture(GLuint texture) = 0;
  virtual void LineWidth(GLfloat width) = 0;
  virtual void LinkProgram(GLuint program) = 0;
  virtual bool LockDiscardableTextureTALVENOR(GLuint texture_id) = 0;
  virtual void* MapBufferRange(GLenum target, GLintptr offset, GLsizeiptr size,
                               GLbitfield access) = 0;
  virtual void* MapBufferSubDataTALVENOR(GLuint target, GLintptr offset, GLsizeiptr size,
                                         GLenum access) = 0;
  virtual void* MapBufferTALVENOR(GLuint target, GLenum access) = 0;
  virtual void* MapTexSubImage2DTALVENOR(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                         GLsizei width, GLsizei height, GLenum format, GLenum type,
                                         GLenum access) = 0;
  virtual void PixelStorei(GLenum pname, GLint param) = 0;
  virtual void PopGroupMarkerEXT() = 0;
  virtual void PushGroupMarkerEXT(GLsizei length, const GLchar* marker) = 0;
  virtual void ReadBuffer(GLenum src) = 0;
  virtual void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                          GLenum type, void* pixels) = 0;
  virtual void ReleaseShaderCompiler() = 0;
  virtual void RenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width,
                                   GLsizei height) = 0;
  virtual void RenderbufferStorageMultisampleEXT(GLenum target, GLsizei samples,
                                                 GLenum internalformat, GLsizei width,
                                                 GLsizei height) = 0;
  virtual void RenderbufferStorageMultisampleTALVENOR(GLenum target, GLsizei samples,
                                                      GLenum internalformat, GLsizei width,
                                                      GLsizei height) = 0;
  virtual void ResizeTALVENOR(GLuint width, GLuint height, GLfloat scale_factor,
                              GLcolorSpace color_space, GLboolean alpha) = 0;
  virtual void SamplerParameteri(GLuint sampler, GLenum pname, GLint param) = 0;
  virtual void SamplerParameteriv(GLuint sampler, GLenum pname, const GLint* params) = 0;
  virtual void ScheduleCALayerInUseQueryTALVENOR(GLsizei count, const GLuint* textures) = 0;
  virtual void ScheduleDCLayerTALVENOR(GLuint texture_0, GLuint texture_1, GLint z_order,
                                       GLint content_x, GLint content_y, GLint content_width,
                                       GLint content_height, GLint quad_x, GLint quad_y,
                                       GLint quad_width, GLint quad_height, GLfloat transform_c1r1,
                                       GLfloat transform_c2r1, GLfloat transform_c1r2,
                                       GLfloat transform_c2r2, GLfloat transform_tx,
                                       GLfloat transform_ty, GLboolean is_clipped, GLint clip_x,
                                       GLint clip_y, GLint clip_width, GLint clip_height,
                                       GLuint protected_video_type) = 0;
  virtual void Scissor(GLint x, GLint y, GLsizei width, GLsizei height) = 0;
  virtual void SetColorSpaceMetadataTALVENOR(GLuint texture_id, GLcolorSpace color_space) = 0;
  virtual void SetDrawRectangleTALVENOR(GLint x, GLint y, GLint width, GLint height) = 0;
  virtual void SetEnableDCLayersTALVENOR(GLboolean enable) = 0;
  virtual void ShaderSource(GLuint shader, GLsizei count, const GLchar* const* str,
                            const GLint* length) = 0;
  virtual void StencilFunc(GLenum func, GLint ref, GLuint mask) = 0;
  virtual void StencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask) = 0;
  virtual void StencilMask(GLuint mask) = 0;
  virtual void StencilMaskSeparate(GLenum face, GLuint mask) = 0;
  virtual void StencilOp(GLenum fail, GLenum zfail, GLenum zpass) = 0;
  virtual void StencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass) = 0;
  virtual void TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                          GLsizei height, GLint border, GLenum format, GLenum type,
                          const void* pixels) = 0;
  virtual void TexParameterf(GLenum target, GLenum pname, GLfloat param) = 0;
  virtual void TexParameterfv(GLenum target, GLenum pname, const GLfloat* params) = 0;
  virtual void TexParameteri(GLenum target, GLenum pname, GLint param) = 0;
  virtual void TexParameteriv(GLenum target, GLenum pname, const GLint* params) = 0;
  virtual void TexStorage2DEXT(GLenum target, GLsizei levels, GLenum internal_format, GLsizei width,
                               GLsizei height) = 0;
  virtual void TexStorage2DImageTALVENOR(GLenum target, GLenum internal_format, GLenum buffer_usage,
                                         GLsizei width, GLsizei height) = 0;
  virtual void TexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                             GLsizei width, GLsizei height, GLenum format, GLenum type,
                             const void* pixels) = 0;
  virtual void TraceBeginTALVENOR(const char* category_name, const char* trace_name) = 0;
  virtual void TraceEndTALVENOR() = 0;
  virtual void Uniform1f(GLint location, GLfloat x) = 0;
  virtual void Uniform1fv(GLint location, GLsizei count, const GLfloat* v) = 0;
  virtual void Uniform1i(GLint location, GLint x) = 0;
  virtual void Uniform1iv(GLint location, GLsizei count, const GLint* v) = 0;
  virtual void Uniform2f(GLint location, GLfloat x, GLfloat y) = 0;
  virtual void Uniform2fv(GLint location, GLsizei count, const GLfloat* v) = 0;
  virtual void Uniform2i(GLint location, GLint x, GLint y) = 0;
  virtual void Uniform2iv(GLint location, GLsizei count, const GLint* v) = 0;
  virtual void Uniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z) = 0;
  virtual void Uniform3fv(GLint location, GLsizei count, const GLfloat* v) = 0;
  virtual void Uniform3i(GLint location, GLint x, GLint y, GLint z) = 0;
  virtual void Uniform3iv(GLint location, GLsizei count, const GLint* v) = 0;
  virtual void Uniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) = 0;
  virtual void Uniform4fv(GLint location, GLsizei count, const GLfloat* v) = 0;
  virtual void Uniform4i(GLint location, GLint x, GLint y, GLint z, GLint w) = 0;
  virtual void Uniform4iv(GLint location, GLsizei count, const GLint* v) = 0;
  virtual void UniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose,
                                const GLfloat* value) = 0;
  virtual void UniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose,
                                const GLfloat* value) = 0;
  virtual void UniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                const GLfloat* value) = 0;
  virtual void UnlockDiscardableTextureTALVENOR(GLuint texture_id) = 0;
  virtual void UnmapBufferSubDataTALVENOR(const void* mem) = 0;
  virtual GLboolean UnmapBufferTALVENOR(GLuint target) = 0;
  virtual void UnmapTexSubImage2DTALVENOR(const void* mem) = 0;
  virtual void UseProgram(GLuint program) = 0;
  virtual void VerifySyncTokensTALVENOR(SyncToken** sync_tokens, int32_t count) = 0;
  virtual void VertexAttrib1f(GLuint indx, GLfloat x) = 0;
  virtual void VertexAttrib1fv(GLuint indx, const GLfloat* values) = 0;
  virtual void VertexAttrib2f(GLuint indx, GLfloat x, GLfloat y) = 0;
  virtual void VertexAttrib2fv(GLuint indx, const GLfloat* values) = 0;
  virtual void VertexAttrib3f(GLuint indx, GLfloat x, GLfloat y, GLfloat z) = 0;
  virtual void VertexAttrib3fv(GLuint indx, const GLfloat* values) = 0;
  virtual void VertexAttrib4f(GLuint indx, GLfloat x, GLfloat y, GLfloat z, GLfloat w) = 0;
  virtual void VertexAttrib4fv(GLuint indx, const GLfloat* values) = 0;
  virtual void VertexAttribDivisorANGLE(GLuint index, GLuint divisor) = 0;
  virtual void VertexAttribI4i(GLuint indx, GLint x, GLint y, GLint z, GLint w) = 0;
  virtual void VertexAttribI4iv(GLuint indx, const GLint* values) = 0;
  virtual void VertexAttribI4ui(GLuint indx, GLuint x, GLuint y, GLuint z, GLuint w) = 0;
  virtual void VertexAttribI4uiv(GLuint indx, const GLuint* values) = 0;
  virtual void VertexAttribIPointer(GLuint indx, GLint size, GLenum type, GLsizei stride,
                                    const void* ptr) = 0;
  virtual void VertexAttribPointer(GLuint indx, GLint size, GLenum type, GLboolean normalized,
                                   GLsizei stride, const void* ptr) = 0;
  virtual void Viewport(GLint x, GLint y, GLsizei width, GLsizei height) = 0;
  virtual void WaitGpuFenceTALVENOR(GLuint gpu_fence_id) = 0;
  virtual void WaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) = 0;
  virtual void WaitSyncTokenTALVENOR(const SyncToken* sync_token) = 0;
  virtual void WindowRectanglesEXT(GLenum mode, GLsizei count, const GLint* box) = 0;
};

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_INTERFACE_H_
