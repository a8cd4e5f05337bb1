#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GLES2_IMPLEMENTATION_EGL_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GLES2_IMPLEMENTATION_EGL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/sequence_checker.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_fence.h"
#include "platform/gl/gl_surface.h"
#include "platform/gpu/command_buffer/client/context_support.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/gpu/command_buffer/client/recorded_gl_call.h"
#include "platform/gpu/command_buffer_id.h"

namespace gpu {
class MailboxManager;
class SharedImageRepresentationFactory;
class SyncPointManager;
}  // namespace gpu

namespace gpu::gles2 {

// The GL command stream over a real OpenGL ES 3 context, run as it is issued. Emulates what
// only a command buffer has: sync tokens are fences, uniform locations chosen by the client
// are mapped onto the linked program's, the transfer-buffer target is the pixel-pack buffer,
// queries that GL lacks are fences polled for availability, shared images are textures filled
// from and written back to the images' memory while an access is open, and the overlay,
// presentation and trace calls are recorded for the presenter to read. Lives on one sequence, with
// its context current there. In debug builds every call is followed by a GL error check and every
// shader compile and program link by a status check, which end the process with the call's name or
// the info log.
class GLES2ImplementationEGL : public GLES2Interface, public ContextSupport {
 public:
  using RecordedCall = RecordedGLCall;

  // Over `context`, which the caller makes current on `surface` before issuing calls. Shared
  // images come from `shared_images` (may be null: then none can be opened). Tokens of the GPU
  // sequences are waited for through `sync_point_manager` (may be null: then only tokens of GL
  // clients are). Both must outlive this.
  GLES2ImplementationEGL(base::scoped_refptr<gl::GLContext> context,
                         base::scoped_refptr<gl::GLSurface> surface,
                         SharedImageRepresentationFactory* shared_images = nullptr,
                         SyncPointManager* sync_point_manager = nullptr);
  GLES2ImplementationEGL(const GLES2ImplementationEGL&) = delete;
  GLES2ImplementationEGL& operator=(const GLES2ImplementationEGL&) = delete;
  ~GLES2ImplementationEGL() override;

  // Mailboxes that are not shared images are consumed from `mailboxes` (null: none are), which
  // outlives this.
  void SetLegacyMailboxes(MailboxManager* mailboxes) { legacy_mailboxes_ = mailboxes; }

  CommandBufferId command_buffer_id() const { return command_buffer_id_; }
  gl::GLContext* context() const { return context_.get(); }
  gl::GLSurface* surface() const { return surface_.get(); }
  // The recorded calls kept: the latest, at least kMaxRecordedCalls / 2 of them.
  static constexpr size_t kMaxRecordedCalls = 4096;
  const std::vector<RecordedCall>& recorded_calls() const { return recorded_calls_; }
  void ClearRecordedCalls() { recorded_calls_.clear(); }
  // From now on GetGraphicsResetStatusKHR reports `status` (a GL reset status), as after a
  // reset of the GPU, which a software rasteriser never has.
  void SimulateGraphicsResetForTesting(GLenum status) { simulated_reset_status_ = status; }

  // ContextSupport:
  void SignalSyncToken(const SyncToken& sync_token, base::OnceClosure callback) override;
  void SignalQuery(uint32_t query, base::OnceClosure callback) override;
  bool HasGrContextSupport() const override { return true; }
  void SetGrContext(GrDirectContext* gr) override { gr_context_ = gr; }
  void WillCallGLFromSkia() override { calling_from_skia_ = true; }
  void DidCallGLFromSkia() override { calling_from_skia_ = false; }
  // Swaps present the surface at once; their completion is posted. Overlay planes and the
  // display transform are recorded.
  void Swap(uint32_t flags, SwapCompletedCallback swap_completed,
            PresentationCallback presentation) override;
  void SwapWithBounds(const std::vector<gfx::Rect>& rects, uint32_t flags,
                      SwapCompletedCallback swap_completed,
                      PresentationCallback presentation) override;
  void PartialSwapBuffers(const gfx::Rect& sub_buffer, uint32_t flags,
                          SwapCompletedCallback swap_completed,
                          PresentationCallback presentation) override;
  void ScheduleOverlayPlane(int plane_z_order, gfx::OverlayTransform plane_transform,
                            unsigned overlay_texture_id, const gfx::Rect& display_bounds,
                            const gfx::RectF& uv_rect, bool enable_blend,
                            unsigned gpu_fence_id) override;
  void SetFrameRate(float frame_rate) override;
  void SetDisplayTransform(gfx::OverlayTransform transform) override;

  // GLES2Interface:
  void ActiveTexture(GLenum texture) override;
  void AttachShader(GLuint program, GLuint shader) override;
  void BeginBatchReadAccessSharedImageTALVENOR() override;
  void BeginQueryEXT(GLenum target, GLuint id) override;
  void BeginSharedImageAccessDirectTALVENOR(GLuint texture, GLenum mode) override;
  void BindAttribLocation(GLuint program, GLuint index, const char* name) override;
  void BindBuffer(GLenum target, GLuint buffer) override;
  void BindBufferBase(GLenum target, GLuint index, GLuint buffer) override;
  void BindBufferRange(GLenum target, GLuint index, GLuint buffer, GLintptr offset,
                       GLsizeiptr size) override;
  void BindFragDataLocationEXT(GLuint program, GLuint color_number, const char* name) override;
  void BindFragDataLocationIndexedEXT(GLuint program, GLuint color_number, GLuint index,
                                      const char* name) override;
  void BindFramebuffer(GLenum target, GLuint framebuffer) override;
  void BindRenderbuffer(GLenum target, GLuint renderbuffer) override;
  void BindSampler(GLuint unit, GLuint sampler) override;
  void BindTexture(GLenum target, GLuint texture) override;
  void BindUniformLocationTALVENOR(GLuint program, GLint location, const char* name) override;
  void BindVertexArrayOES(GLuint array) override;
  void BlendBarrierKHR() override;
  void BlendColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) override;
  void BlendEquation(GLenum mode) override;
  void BlendEquationSeparate(GLenum mode_rgb, GLenum mode_alpha) override;
  void BlendFunc(GLenum sfactor, GLenum dfactor) override;
  void BlendFuncSeparate(GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha,
                         GLenum dst_alpha) override;
  void BlitFramebufferTALVENOR(GLint src_x0, GLint src_y0, GLint src_x1, GLint src_y1, GLint dst_x0,
                               GLint dst_y0, GLint dst_x1, GLint dst_y1, GLbitfield mask,
                               GLenum filter) override;
  void BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) override;
  void BufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) override;
  GLenum CheckFramebufferStatus(GLenum target) override;
  void Clear(GLbitfield mask) override;
  void ClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) override;
  void ClearStencil(GLint s) override;
  GLenum ClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) override;
  void ColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) override;
  void CompileShader(GLuint shader) override;
  void CompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                            GLsizei height, GLint border, GLsizei image_size,
                            const void* data) override;
  void CompressedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                               GLsizei width, GLsizei height, GLenum format, GLsizei image_size,
                               const void* data) override;
  void CopySubTextureTALVENOR(GLuint source_id, GLint source_level, GLenum dest_target,
                              GLuint dest_id, GLint dest_level, GLint xoffset, GLint yoffset,
                              GLint x, GLint y, GLsizei width, GLsizei height,
                              GLboolean unpack_flip_y, GLboolean unpack_premultiply_alpha,
                              GLboolean unpack_unmultiply_alpha) override;
  void CopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y,
                      GLsizei width, GLsizei height, GLint border) override;
  void CopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                         GLsizei width, GLsizei height) override;
  void CoverageModulationTALVENOR(GLenum components) override;
  GLuint CreateAndTexStorage2DSharedImageTALVENOR(const Mailbox& mailbox) override;
  GLuint CreateClientGpuFenceTALVENOR(const gfx::GpuFence* source) override;
  GLuint CreateGpuFenceTALVENOR() override;
  GLuint CreateProgram() override;
  GLuint CreateShader(GLenum type) override;
  void CullFace(GLenum mode) override;
  void DeleteBuffers(GLsizei n, const GLuint* buffers) override;
  void DeleteFramebuffers(GLsizei n, const GLuint* framebuffers) override;
  void DeleteProgram(GLuint program) override;
  void DeleteQueriesEXT(GLsizei n, const GLuint* queries) override;
  void DeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) override;
  void DeleteSamplers(GLsizei n, const GLuint* samplers) override;
  void DeleteShader(GLuint shader) override;
  void DeleteSync(GLsync sync) override;
  void DeleteTextures(GLsizei n, const GLuint* textures) override;
  void DeleteVertexArraysOES(GLsizei n, const GLuint* arrays) override;
  void DepthMask(GLboolean flag) override;
  void DestroyGpuFenceTALVENOR(GLuint gpu_fence_id) override;
  void Disable(GLenum cap) override;
  void DisableVertexAttribArray(GLuint index) override;
  void DiscardBackbufferTALVENOR() override;
  void DiscardFramebufferEXT(GLenum target, GLsizei count, const GLenum* attachments) override;
  void DrawArrays(GLenum mode, GLint first, GLsizei count) override;
  void DrawArraysInstancedANGLE(GLenum mode, GLint first, GLsizei count,
                                GLsizei primcount) override;
  void DrawBuffersEXT(GLsizei count, const GLenum* bufs) override;
  void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) override;
  void DrawElementsInstancedANGLE(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                  GLsizei primcount) override;
  void DrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                         const void* indices) override;
  void Enable(GLenum cap) override;
  void EnableVertexAttribArray(GLuint index) override;
  void EndBatchReadAccessSharedImageTALVENOR() override;
  void EndQueryEXT(GLenum target) override;
  void EndSharedImageAccessDirectTALVENOR(GLuint texture) override;
  GLsync FenceSync(GLenum condition, GLbitfield flags) override;
  void Finish() override;
  void Flush() override;
  void FlushMappedBufferRange(GLenum target, GLintptr offset, GLsizeiptr size) override;
  void FramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                               GLuint renderbuffer) override;
  void FramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                            GLint level) override;
  void FramebufferTexture2DMultisampleEXT(GLenum target, GLenum attachment, GLenum textarget,
                                          GLuint texture, GLint level, GLsizei samples) override;
  void FramebufferTextureLayer(GLenum target, GLenum attachment, GLuint texture, GLint level,
                               GLint layer) override;
  void FrontFace(GLenum mode) override;
  void GenBuffers(GLsizei n, GLuint* buffers) override;
  void GenFramebuffers(GLsizei n, GLuint* framebuffers) override;
  void GenQueriesEXT(GLsizei n, GLuint* queries) override;
  void GenRenderbuffers(GLsizei n, GLuint* renderbuffers) override;
  void GenSamplers(GLsizei n, GLuint* samplers) override;
  void GenSyncTokenTALVENOR(SyncToken* sync_token) override;
  void GenTextures(GLsizei n, GLuint* textures) override;
  void GenUnverifiedSyncTokenTALVENOR(SyncToken* sync_token) override;
  void GenVertexArraysOES(GLsizei n, GLuint* arrays) override;
  void GenerateMipmap(GLenum target) override;
  void GetBufferParameteriv(GLenum target, GLenum pname, GLint* params) override;
  GLenum GetError() override;
  void GetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum pname,
                                           GLint* params) override;
  GLenum GetGraphicsResetStatusKHR() override;
  void GetIntegerv(GLenum pname, GLint* params) override;
  void GetInternalformativ(GLenum target, GLenum format, GLenum pname, GLsizei buf_size,
                           GLint* params) override;
  void GetProgramInfoLog(GLuint program, GLsizei bufsize, GLsizei* length, char* infolog) override;
  void GetProgramiv(GLuint program, GLenum pname, GLint* params) override;
  void GetQueryObjectui64vEXT(GLuint id, GLenum pname, GLuint64* params) override;
  void GetQueryObjectuivEXT(GLuint id, GLenum pname, GLuint* params) override;
  void GetQueryivEXT(GLenum target, GLenum pname, GLint* params) override;
  void GetRenderbufferParameteriv(GLenum target, GLenum pname, GLint* params) override;
  void GetShaderInfoLog(GLuint shader, GLsizei bufsize, GLsizei* length, char* infolog) override;
  void GetShaderPrecisionFormat(GLenum shadertype, GLenum precisiontype, GLint* range,
                                GLint* precision) override;
  void GetShaderiv(GLuint shader, GLenum pname, GLint* params) override;
  const GLubyte* GetString(GLenum name) override;
  const GLubyte* GetStringi(GLenum name, GLuint index) override;
  GLint GetUniformLocation(GLuint program, const char* name) override;
  void InsertEventMarkerEXT(GLsizei length, const GLchar* marker) override;
  void InvalidateFramebuffer(GLenum target, GLsizei count, const GLenum* attachments) override;
  void InvalidateSubFramebuffer(GLenum target, GLsizei count, const GLenum* attachments, GLint x,
                                GLint y, GLsizei width, GLsizei height) override;
  GLboolean IsSync(GLsync sync) override;
  GLboolean IsTexture(GLuint texture) override;
  void LineWidth(GLfloat width) override;
  void LinkProgram(GLuint program) override;
  bool LockDiscardableTextureTALVENOR(GLuint texture_id) override;
  void* MapBufferRange(GLenum target, GLintptr offset, GLsizeiptr size, GLbitfield access) override;
  void* MapBufferSubDataTALVENOR(GLuint target, GLintptr offset, GLsizeiptr size,
                                 GLenum access) override;
  void* MapBufferTALVENOR(GLuint target, GLenum access) override;
  void* MapTexSubImage2DTALVENOR(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                 GLsizei width, GLsizei height, GLenum format, GLenum type,
                                 GLenum access) override;
  void PixelStorei(GLenum pname, GLint param) override;
  void PopGroupMarkerEXT() override;
  void PushGroupMarkerEXT(GLsizei length, const GLchar* marker) override;
  void ReadBuffer(GLenum src) override;
  void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  void* pixels) override;
  void ReleaseShaderCompiler() override;
  void RenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width,
                           GLsizei height) override;
  void RenderbufferStorageMultisampleEXT(GLenum target, GLsizei samples, GLenum internalformat,
                                         GLsizei width, GLsizei height) override;
  void RenderbufferStorageMultisampleTALVENOR(GLenum target, GLsizei samples, GLenum internalformat,
                                              GLsizei width, GLsizei height) override;
  void ResizeTALVENOR(GLuint width, GLuint height, GLfloat scale_factor, GLcolorSpace color_space,
                      GLboolean alpha) override;
  void SamplerParameteri(GLuint sampler, GLenum pname, GLint param) override;
  void SamplerParameteriv(GLuint sampler, GLenum pname, const GLint* params) override;
  void ScheduleCALayerInUseQueryTALVENOR(GLsizei count, const GLuint* textures) override;
  void ScheduleDCLayerTALVENOR(GLuint texture_0, GLuint texture_1, GLint z_order, GLint content_x,
                               GLint content_y, GLint content_width, GLint content_height,
                               GLint quad_x, GLint quad_y, GLint quad_width, GLint quad_height,
                               GLfloat transform_c1r1, GLfloat transform_c2r1,
                               GLfloat transform_c1r2, GLfloat transform_c2r2, GLfloat transform_tx,
                               GLfloat transform_ty, GLboolean is_clipped, GLint clip_x,
                               GLint clip_y, GLint clip_width, GLint clip_height,
                               GLuint protected_video_type) override;
  void Scissor(GLint x, GLint y, GLsizei width, GLsizei height) override;
  void SetColorSpaceMetadataTALVENOR(GLuint texture_id, GLcolorSpace color_space) override;
  void SetDrawRectangleTALVENOR(GLint x, GLint y, GLint width, GLint height) override;
  void SetEnableDCLayersTALVENOR(GLboolean enable) override;
  void ShaderSource(GLuint shader, GLsizei count, const GLchar* const* str,
                    const GLint* length) override;
  void StencilFunc(GLenum func, GLint ref, GLuint mask) override;
  void StencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask) override;
  void StencilMask(GLuint mask) override;
  void StencilMaskSeparate(GLenum face, GLuint mask) override;
  void StencilOp(GLenum fail, GLenum zfail, GLenum zpass) override;
  void StencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass) override;
  void TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const void* pixels) override;
  void TexParameterf(GLenum target, GLenum pname, GLfloat param) override;
  void TexParameterfv(GLenum target, GLenum pname, const GLfloat* params) override;
  void TexParameteri(GLenum target, GLenum pname, GLint param) override;
  void TexParameteriv(GLenum target, GLenum pname, const GLint* params) override;
  void TexStorage2DEXT(GLenum target, GLsizei levels, GLenum internal_format, GLsizei width,
                       GLsizei height) override;
  void TexStorage2DImageTALVENOR(GLenum target, GLenum internal_format, GLenum buffer_usage,
                                 GLsizei width, GLsizei height) override;
  void TexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                     GLsizei height, GLenum format, GLenum type, const void* pixels) override;
  void TraceBeginTALVENOR(const char* category_name, const char* trace_name) override;
  void TraceEndTALVENOR() override;
  void Uniform1f(GLint location, GLfloat x) override;
  void Uniform1fv(GLint location, GLsizei count, const GLfloat* v) override;
  void Uniform1i(GLint location, GLint x) override;
  void Uniform1iv(GLint location, GLsizei count, const GLint* v) override;
  void Uniform2f(GLint location, GLfloat x, GLfloat y) override;
  void Uniform2fv(GLint location, GLsizei count, const GLfloat* v) override;
  void Uniform2i(GLint location, GLint x, GLint y) override;
  void Uniform2iv(GLint location, GLsizei count, const GLint* v) override;
  void Uniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z) override;
  void Uniform3fv(GLint location, GLsizei count, const GLfloat* v) override;
  void Uniform3i(GLint location, GLint x, GLint y, GLint z) override;
  void Uniform3iv(GLint location, GLsizei count, const GLint* v) override;
  void Uniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) override;
  void Uniform4fv(GLint location, GLsizei count, const GLfloat* v) override;
  void Uniform4i(GLint location, GLint x, GLint y, GLint z, GLint w) override;
  void Uniform4iv(GLint location, GLsizei count, const GLint* v) override;
  void UniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose,
                        const GLfloat* value) override;
  void UniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose,
                        const GLfloat* value) override;
  void UniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                        const GLfloat* value) override;
  void UnlockDiscardableTextureTALVENOR(GLuint texture_id) override;
  void UnmapBufferSubDataTALVENOR(const void* mem) override;
  GLboolean UnmapBufferTALVENOR(GLuint target) override;
  void UnmapTexSubImage2DTALVENOR(const void* mem) override;
  void UseProgram(GLuint program) override;
  void VerifySyncTokensTALVENOR(SyncToken** sync_tokens, int32_t count) override;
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
  void WaitGpuFenceTALVENOR(GLuint gpu_fence_id) override;
  void WaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) override;
  void WaitSyncTokenTALVENOR(const SyncToken* sync_token) override;
  void WindowRectanglesEXT(GLenum mode, GLsizei count, const GLint* box) override;

 private:
  struct ProgramLocations;
  struct Query;
  struct MappedBlock;
  struct SharedImageTexture;

  template <typename Call>
  auto Checked(const char* name, Call call);
  void CheckError(const char* name);
  void Record(const char* name, std::vector<double> args);
  GLenum BufferTarget(GLenum target) const;
  GLint ServiceLocation(GLint location) const;
  void ResolveBoundLocations(GLuint program, ProgramLocations& locations);
  // A texture of this context holding the pixels of a legacy mailbox's texture; 0 when the
  // name consumes nothing that has pixels.
  GLuint ConsumeLegacyMailbox(const Mailbox& mailbox);
  bool IsQueryAvailable(const Query& query);
  void PollQuery(uint32_t query, base::OnceClosure callback);
  void PollSyncToken(SyncToken sync_token, base::OnceClosure callback);
  void MakeSyncToken(SyncToken* sync_token);
  // Posts the completion of a swap that started at `swap_start` and ended with `result`.
  void CompleteSwap(gfx::SwapResult result, base::TimeTicks swap_start,
                    SwapCompletedCallback swap_completed);
  void CopyTextureOnCpu(GLuint source_id, GLint source_level, GLenum dest_target, GLuint dest_id,
                        GLint dest_level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                        GLsizei width, GLsizei height, bool flip_y, bool premultiply,
                        bool unmultiply);

  base::scoped_refptr<gl::GLContext> context_;
  base::scoped_refptr<gl::GLSurface> surface_;
  const CommandBufferId command_buffer_id_;
  uint64_t next_release_count_ = 1;
  uint64_t next_swap_id_ = 1;

  std::unordered_map<GLuint, std::unique_ptr<ProgramLocations>> programs_;
  GLuint current_program_ = 0;
  std::unordered_map<GLuint, std::unique_ptr<Query>> queries_;
  std::map<GLenum, GLuint> active_queries_;
  GLuint next_query_id_ = 1;
  std::unordered_map<GLuint, std::unique_ptr<gl::GLFence>> gpu_fences_;
  GLuint next_gpu_fence_id_ = 1;
  std::vector<std::unique_ptr<MappedBlock>> mapped_blocks_;
  SharedImageRepresentationFactory* const shared_images_;
  SyncPointManager* const sync_point_manager_;
  MailboxManager* legacy_mailboxes_ = nullptr;
  // By the texture id handed to the client, which is the representation's own texture.
  std::unordered_map<GLuint, std::unique_ptr<SharedImageTexture>> shared_image_textures_;
  std::vector<RecordedCall> recorded_calls_;
  GrDirectContext* gr_context_ = nullptr;
  bool calling_from_skia_ = false;
  GLenum simulated_reset_status_ = GL_NO_ERROR;

  SEQUENCE_CHECKER(sequence_checker_);
  base::WeakPtrFactory<GLES2ImplementationEGL> weak_factory_{this};
};

template <typename Call>
auto GLES2ImplementationEGL::Checked(const char* name, Call call) {
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    CheckError(name);
  } else {
    auto result = call();
    CheckError(name);
    return result;
  }
}

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_GLES2_IMPLEMENTATION_EGL_H_
