#ifndef TESTING_GPU_TEST_GLES2_INTERFACE_H_
#define TESTING_GPU_TEST_GLES2_INTERFACE_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/gpu/command_buffer/client/recorded_gl_call.h"
#include "testing/gpu/fake_sync_token_stream.h"

namespace loom {

// A GLES2 interface that records its calls instead of drawing, for call-sequence tests.
// Scalar arguments are kept in order (pointers are left out, except the id lists of a few calls,
// appended after their count); calls that return a value give
// the answer a test scripted for them, else 0, except new names (Gen*, Create*: fresh ids),
// compile and link status (success) and framebuffer status (complete).
class TestGLES2Interface : public gpu::gles2::GLES2Interface {
 public:
  using Call = gpu::gles2::RecordedGLCall;

  TestGLES2Interface();
  ~TestGLES2Interface() override;

  const std::vector<Call>& calls() const { return calls_; }
  // The names of the calls made, in order.
  std::vector<std::string> CallNames() const;
  // The calls named `name`, in order.
  std::vector<Call> CallsNamed(std::string_view name) const;
  void ClearCalls() { calls_.clear(); }
  // Off, calls are still answered but no longer kept: for measuring what calls them.
  void set_recording(bool recording) { recording_ = recording; }

  // Scripts the value that calls named `name` return from now on.
  void SetAnswer(std::string_view name, int64_t value) { answers_[std::string(name)] = value; }
  // Scripts what GetIntegerv writes for `pname`.
  void SetInteger(GLenum pname, GLint value) { integers_[pname] = value; }
  // Scripts the query result and availability that GetQueryObject*EXT report.
  void SetQueryResult(GLuint64 result, bool available) {
    query_result_ = result;
    query_available_ = available;
  }

  const FakeSyncTokenStream& sync_tokens() const { return sync_tokens_; }

  void GenSyncTokenTALVENOR(gpu::SyncToken* sync_token) override;
  void GenUnverifiedSyncTokenTALVENOR(gpu::SyncToken* sync_token) override;
  void VerifySyncTokensTALVENOR(gpu::SyncToken** sync_tokens, int32_t count) override;
  void GetIntegerv(GLenum pname, GLint* params) override;
  void GetQueryObjectuivEXT(GLuint id, GLenum pname, GLuint* params) override;
  void GetQueryObjectui64vEXT(GLuint id, GLenum pname, GLuint64* params) override;
  void GetShaderiv(GLuint shader, GLenum pname, GLint* params) override;
  void GetProgramiv(GLuint program, GLenum pname, GLint* params) override;
  GLenum GetError() override;
  GLenum CheckFramebufferStatus(GLenum target) override;

  void ActiveTexture(GLenum texture) override {
    Record("ActiveTexture", {static_cast<double>(texture)});
  }
  void AttachShader(GLuint program, GLuint shader) override {
    Record("AttachShader", {static_cast<double>(program), static_cast<double>(shader)});
  }
  void BeginBatchReadAccessSharedImageTALVENOR() override {
    Record("BeginBatchReadAccessSharedImageTALVENOR", {});
  }
  void BeginQueryEXT(GLenum target, GLuint id) override {
    Record("BeginQueryEXT", {static_cast<double>(target), static_cast<double>(id)});
  }
  void BeginSharedImageAccessDirectTALVENOR(GLuint texture, GLenum mode) override {
    Record("BeginSharedImageAccessDirectTALVENOR",
           {static_cast<double>(texture), static_cast<double>(mode)});
  }
  void BindAttribLocation(GLuint program, GLuint index, const char* name) override {
    Record("BindAttribLocation", {static_cast<double>(program), static_cast<double>(index)});
  }
  void BindBuffer(GLenum target, GLuint buffer) override {
    Record("BindBuffer", {static_cast<double>(target), static_cast<double>(buffer)});
  }
  void BindBufferBase(GLenum target, GLuint index, GLuint buffer) override {
    Record("BindBufferBase",
           {static_cast<double>(target), static_cast<double>(index), static_cast<double>(buffer)});
  }
  void BindBufferRange(GLenum target, GLuint index, GLuint buffer, GLintptr offset,
                       GLsizeiptr size) override {
    Record("BindBufferRange",
           {static_cast<double>(target), static_cast<double>(index), static_cast<double>(buffer),
            static_cast<double>(offset), static_cast<double>(size)});
  }
  void BindFragDataLocationEXT(GLuint program, GLuint color_number, const char* name) override {
    Record("BindFragDataLocationEXT",
           {static_cast<double>(program), static_cast<double>(color_number)});
  }
  void BindFragDataLocationIndexedEXT(GLuint program, GLuint color_number, GLuint index,
                                      const char* name) override {
    Record("BindFragDataLocationIndexedEXT",
           {static_cast<double>(program), static_cast<double>(color_number),
            static_cast<double>(index)});
  }
  void BindFramebuffer(GLenum target, GLuint framebuffer) override {
    Record("BindFramebuffer", {static_cast<double>(target), static_cast<double>(framebuffer)});
  }
  void BindRenderbuffer(GLenum target, GLuint renderbuffer) override {
    Record("BindRenderbuffer", {static_cast<double>(target), static_cast<double>(renderbuffer)});
  }
  void BindSampler(GLuint unit, GLuint sampler) override {
    Record("BindSampler", {static_cast<double>(unit), static_cast<double>(sampler)});
  }
  void BindTexture(GLenum target, GLuint texture) override {
    Record("BindTexture", {static_cast<double>(target), static_cast<double>(texture)});
  }
  void BindUniformLocationTALVENOR(GLuint program, GLint location, const char* name) override {
    Record("BindUniformLocationTALVENOR",
           {static_cast<double>(program), static_cast<double>(location)});
  }
  void BindVertexArrayOES(GLuint array) override {
    Record("BindVertexArrayOES", {static_cast<double>(array)});
  }
  void BlendBarrierKHR() override { Record("BlendBarrierKHR", {}); }
  void BlendColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) override {
    Record("BlendColor", {static_cast<double>(red), static_cast<double>(green),
                          static_cast<double>(blue), static_cast<double>(alpha)});
  }
  void BlendEquation(GLenum mode) override { Record("BlendEquation", {static_cast<double>(mode)}); }
  void BlendEquationSeparate(GLenum mode_rgb, GLenum mode_alpha) override {
    Record("BlendEquationSeparate",
           {static_cast<double>(mode_rgb), static_cast<double>(mode_alpha)});
  }
  void BlendFunc(GLenum sfactor, GLenum dfactor) override {
    Record("BlendFunc", {static_cast<double>(sfactor), static_cast<double>(dfactor)});
  }
  void BlendFuncSeparate(GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha,
                         GLenum dst_alpha) override {
    Record("BlendFuncSeparate", {static_cast<double>(src_rgb), static_cast<double>(dst_rgb),
                                 static_cast<double>(src_alpha), static_cast<double>(dst_alpha)});
  }
  void BlitFramebufferTALVENOR(GLint src_x0, GLint src_y0, GLint src_x1, GLint src_y1, GLint dst_x0,
                               GLint dst_y0, GLint dst_x1, GLint dst_y1, GLbitfield mask,
                               GLenum filter) override {
    Record("BlitFramebufferTALVENOR",
           {static_cast<double>(src_x0), static_cast<double>(src_y0), static_cast<double>(src_x1),
            static_cast<double>(src_y1), static_cast<double>(dst_x0), static_cast<double>(dst_y0),
            static_cast<double>(dst_x1), static_cast<double>(dst_y1), static_cast<double>(mask),
            static_cast<double>(filter)});
  }
  void BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) override {
    Record("BufferData",
           {static_cast<double>(target), static_cast<double>(size), static_cast<double>(usage)});
  }
  void BufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) override {
    Record("BufferSubData",
           {static_cast<double>(target), static_cast<double>(offset), static_cast<double>(size)});
  }
  void Clear(GLbitfield mask) override { Record("Clear", {static_cast<double>(mask)}); }
  void ClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) override {
    Record("ClearColor", {static_cast<double>(red), static_cast<double>(green),
                          static_cast<double>(blue), static_cast<double>(alpha)});
  }
  void ClearStencil(GLint s) override { Record("ClearStencil", {static_cast<double>(s)}); }
  GLenum ClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) override {
    Record("ClientWaitSync", {static_cast<double>(flags), static_cast<double>(timeout)});
    return static_cast<GLenum>(Answer("ClientWaitSync"));
  }
  void ColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha) override {
    Record("ColorMask", {static_cast<double>(red), static_cast<double>(green),
                         static_cast<double>(blue), static_cast<double>(alpha)});
  }
  void CompileShader(GLuint shader) override {
    Record("CompileShader", {static_cast<double>(shader)});
  }
  void CompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                            GLsizei height, GLint border, GLsizei image_size,
                            const void* data) override {
    Record("CompressedTexImage2D", {static_cast<double>(target), static_cast<double>(level),
                                    static_cast<double>(internalformat), static_cast<double>(width),
                                    static_cast<double>(height), static_cast<double>(border),
                                    static_cast<double>(image_size)});
  }
  void CompressedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                               GLsizei width, GLsizei height, GLenum format, GLsizei image_size,
                               const void* data) override {
    Record("CompressedTexSubImage2D",
           {static_cast<double>(target), static_cast<double>(level), static_cast<double>(xoffset),
            static_cast<double>(yoffset), static_cast<double>(width), static_cast<double>(height),
            static_cast<double>(format), static_cast<double>(image_size)});
  }
  void CopySubTextureTALVENOR(GLuint source_id, GLint source_level, GLenum dest_target,
                              GLuint dest_id, GLint dest_level, GLint xoffset, GLint yoffset,
                              GLint x, GLint y, GLsizei width, GLsizei height,
                              GLboolean unpack_flip_y, GLboolean unpack_premultiply_alpha,
                              GLboolean unpack_unmultiply_alpha) override {
    Record("CopySubTextureTALVENOR",
           {static_cast<double>(source_id), static_cast<double>(source_level),
            static_cast<double>(dest_target), static_cast<double>(dest_id),
            static_cast<double>(dest_level), static_cast<double>(xoffset),
            static_cast<double>(yoffset), static_cast<double>(x), static_cast<double>(y),
            static_cast<double>(width), static_cast<double>(height),
            static_cast<double>(unpack_flip_y), static_cast<double>(unpack_premultiply_alpha),
            static_cast<double>(unpack_unmultiply_alpha)});
  }
  void CopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y,
                      GLsizei width, GLsizei height, GLint border) override {
    Record("CopyTexImage2D",
           {static_cast<double>(target), static_cast<double>(level),
            static_cast<double>(internalformat), static_cast<double>(x), static_cast<double>(y),
            static_cast<double>(width), static_cast<double>(height), static_cast<double>(border)});
  }
  void CopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                         GLsizei width, GLsizei height) override {
    Record("CopyTexSubImage2D",
           {static_cast<double>(target), static_cast<double>(level), static_cast<double>(xoffset),
            static_cast<double>(yoffset), static_cast<double>(x), static_cast<double>(y),
            static_cast<double>(width), static_cast<double>(height)});
  }
  void CoverageModulationTALVENOR(GLenum components) override {
    Record("CoverageModulationTALVENOR", {static_cast<double>(components)});
  }
  GLuint CreateAndTexStorage2DSharedImageTALVENOR(const gpu::Mailbox& mailbox) override {
    Record("CreateAndTexStorage2DSharedImageTALVENOR", {});
    return static_cast<GLuint>(NextId());
  }
  GLuint CreateClientGpuFenceTALVENOR(const gfx::GpuFence* source) override {
    Record("CreateClientGpuFenceTALVENOR", {});
    return static_cast<GLuint>(NextId());
  }
  GLuint CreateGpuFenceTALVENOR() override {
    Record("CreateGpuFenceTALVENOR", {});
    return static_cast<GLuint>(NextId());
  }
  GLuint CreateProgram() override {
    Record("CreateProgram", {});
    return static_cast<GLuint>(NextId());
  }
  GLuint CreateShader(GLenum type) override {
    Record("CreateShader", {static_cast<double>(type)});
    return static_cast<GLuint>(NextId());
  }
  void CullFace(GLenum mode) override { Record("CullFace", {static_cast<double>(mode)}); }
  void DeleteBuffers(GLsizei n, const GLuint* buffers) override {
    Record("DeleteBuffers", {static_cast<double>(n)});
  }
  void DeleteFramebuffers(GLsizei n, const GLuint* framebuffers) override {
    Record("DeleteFramebuffers", {static_cast<double>(n)});
  }
  void DeleteProgram(GLuint program) override {
    Record("DeleteProgram", {static_cast<double>(program)});
  }
  void DeleteQueriesEXT(GLsizei n, const GLuint* queries) override {
    Record("DeleteQueriesEXT", {static_cast<double>(n)});
  }
  void DeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) override {
    Record("DeleteRenderbuffers", {static_cast<double>(n)});
  }
  void DeleteSamplers(GLsizei n, const GLuint* samplers) override {
    Record("DeleteSamplers", {static_cast<double>(n)});
  }
  void DeleteShader(GLuint shader) override {
    Record("DeleteShader", {static_cast<double>(shader)});
  }
  void DeleteSync(GLsync sync) override { Record("DeleteSync", {}); }
  void DeleteTextures(GLsizei n, const GLuint* textures) override {
    Record("DeleteTextures", {static_cast<double>(n)});
  }
  void DeleteVertexArraysOES(GLsizei n, const GLuint* arrays) override {
    Record("DeleteVertexArraysOES", {static_cast<double>(n)});
  }
  void DepthMask(GLboolean flag) override { Record("DepthMask", {static_cast<double>(flag)}); }
  void DestroyGpuFenceTALVENOR(GLuint gpu_fence_id) override {
    Record("DestroyGpuFenceTALVENOR", {static_cast<double>(gpu_fence_id)});
  }
  void Disable(GLenum cap) override { Record("Disable", {static_cast<double>(cap)}); }
  void DisableVertexAttribArray(GLuint index) override {
    Record("DisableVertexAttribArray", {static_cast<double>(index)});
  }
  void DiscardBackbufferTALVENOR() override { Record("DiscardBackbufferTALVENOR", {}); }
  void DiscardFramebufferEXT(GLenum target, GLsizei count, const GLenum* attachments) override {
    std::vector<double> args{static_cast<double>(target), static_cast<double>(count)};
    for (GLsizei i = 0; i < count; ++i) args.push_back(attachments[i]);
    Record("DiscardFramebufferEXT", std::move(args));
  }
  void DrawArrays(GLenum mode, GLint first, GLsizei count) override {
    Record("DrawArrays",
           {static_cast<double>(mode), static_cast<double>(first), static_cast<double>(count)});
  }
  void DrawArraysInstancedANGLE(GLenum mode, GLint first, GLsizei count,
                                GLsizei primcount) override {
    Record("DrawArraysInstancedANGLE",
           {static_cast<double>(mode), static_cast<double>(first), static_cast<double>(count),
            static_cast<double>(primcount)});
  }
  void DrawBuffersEXT(GLsizei count, const GLenum* bufs) override {
    Record("DrawBuffersEXT", {static_cast<double>(count)});
  }
  void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) override {
    Record("DrawElements",
           {static_cast<double>(mode), static_cast<double>(count), static_cast<double>(type)});
  }
  void DrawElementsInstancedANGLE(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                  GLsizei primcount) override {
    Record("DrawElementsInstancedANGLE",
           {static_cast<double>(mode), static_cast<double>(count), static_cast<double>(type),
            static_cast<double>(primcount)});
  }
  void DrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                         const void* indices) override {
    Record("DrawRangeElements",
           {static_cast<double>(mode), static_cast<double>(start), static_cast<double>(end),
            static_cast<double>(count), static_cast<double>(type)});
  }
  void Enable(GLenum cap) override { Record("Enable", {static_cast<double>(cap)}); }
  void EnableVertexAttribArray(GLuint index) override {
    Record("EnableVertexAttribArray", {static_cast<double>(index)});
  }
  void EndBatchReadAccessSharedImageTALVENOR() override {
    Record("EndBatchReadAccessSharedImageTALVENOR", {});
  }
  void EndQueryEXT(GLenum target) override { Record("EndQueryEXT", {static_cast<double>(target)}); }
  void EndSharedImageAccessDirectTALVENOR(GLuint texture) override {
    Record("EndSharedImageAccessDirectTALVENOR", {static_cast<double>(texture)});
  }
  GLsync FenceSync(GLenum condition, GLbitfield flags) override {
    Record("FenceSync", {static_cast<double>(condition), static_cast<double>(flags)});
    return nullptr;
  }
  void Finish() override { Record("Finish", {}); }
  void Flush() override { Record("Flush", {}); }
  void FlushMappedBufferRange(GLenum target, GLintptr offset, GLsizeiptr size) override {
    Record("FlushMappedBufferRange",
           {static_cast<double>(target), static_cast<double>(offset), static_cast<double>(size)});
  }
  void FramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                               GLuint renderbuffer) override {
    Record("FramebufferRenderbuffer",
           {static_cast<double>(target), static_cast<double>(attachment),
            static_cast<double>(renderbuffertarget), static_cast<double>(renderbuffer)});
  }
  void FramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                            GLint level) override {
    Record("FramebufferTexture2D", {static_cast<double>(target), static_cast<double>(attachment),
                                    static_cast<double>(textarget), static_cast<double>(texture),
                                    static_cast<double>(level)});
  }
  void FramebufferTexture2DMultisampleEXT(GLenum target, GLenum attachment, GLenum textarget,
                                          GLuint texture, GLint level, GLsizei samples) override {
    Record("FramebufferTexture2DMultisampleEXT",
           {static_cast<double>(target), static_cast<double>(attachment),
            static_cast<double>(textarget), static_cast<double>(texture),
            static_cast<double>(level), static_cast<double>(samples)});
  }
  void FramebufferTextureLayer(GLenum target, GLenum attachment, GLuint texture, GLint level,
                               GLint layer) override {
    Record("FramebufferTextureLayer",
           {static_cast<double>(target), static_cast<double>(attachment),
            static_cast<double>(texture), static_cast<double>(level), static_cast<double>(layer)});
  }
  void FrontFace(GLenum mode) override { Record("FrontFace", {static_cast<double>(mode)}); }
  void GenBuffers(GLsizei n, GLuint* buffers) override {
    Record("GenBuffers", {static_cast<double>(n)});
    FillIds(n, buffers);
  }
  void GenFramebuffers(GLsizei n, GLuint* framebuffers) override {
    Record("GenFramebuffers", {static_cast<double>(n)});
    FillIds(n, framebuffers);
  }
  void GenQueriesEXT(GLsizei n, GLuint* queries) override {
    Record("GenQueriesEXT", {static_cast<double>(n)});
    FillIds(n, queries);
  }
  void GenRenderbuffers(GLsizei n, GLuint* renderbuffers) override {
    Record("GenRenderbuffers", {static_cast<double>(n)});
    FillIds(n, renderbuffers);
  }
  void GenSamplers(GLsizei n, GLuint* samplers) override {
    Record("GenSamplers", {static_cast<double>(n)});
    FillIds(n, samplers);
  }
  void GenTextures(GLsizei n, GLuint* textures) override {
    Record("GenTextures", {static_cast<double>(n)});
    FillIds(n, textures);
  }
  void GenVertexArraysOES(GLsizei n, GLuint* arrays) override {
    Record("GenVertexArraysOES", {static_cast<double>(n)});
    FillIds(n, arrays);
  }
  void GenerateMipmap(GLenum target) override {
    Record("GenerateMipmap", {static_cast<double>(target)});
  }
  void GetBufferParameteriv(GLenum target, GLenum pname, GLint* params) override {
    Record("GetBufferParameteriv", {static_cast<double>(target), static_cast<double>(pname)});
  }
  void GetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum pname,
                                           GLint* params) override {
    Record(
        "GetFramebufferAttachmentParameteriv",
        {static_cast<double>(target), static_cast<double>(attachment), static_cast<double>(pname)});
  }
  GLenum GetGraphicsResetStatusKHR() override {
    Record("GetGraphicsResetStatusKHR", {});
    return static_cast<GLenum>(Answer("GetGraphicsResetStatusKHR"));
  }
  void GetInternalformativ(GLenum target, GLenum format, GLenum pname, GLsizei buf_size,
                           GLint* params) override {
    Record("GetInternalformativ", {static_cast<double>(target), static_cast<double>(format),
                                   static_cast<double>(pname), static_cast<double>(buf_size)});
  }
  void GetProgramInfoLog(GLuint program, GLsizei bufsize, GLsizei* length, char* infolog) override {
    Record("GetProgramInfoLog", {static_cast<double>(program), static_cast<double>(bufsize)});
  }
  void GetQueryivEXT(GLenum target, GLenum pname, GLint* params) override {
    Record("GetQueryivEXT", {static_cast<double>(target), static_cast<double>(pname)});
  }
  void GetRenderbufferParameteriv(GLenum target, GLenum pname, GLint* params) override {
    Record("GetRenderbufferParameteriv", {static_cast<double>(target), static_cast<double>(pname)});
  }
  void GetShaderInfoLog(GLuint shader, GLsizei bufsize, GLsizei* length, char* infolog) override {
    Record("GetShaderInfoLog", {static_cast<double>(shader), static_cast<double>(bufsize)});
  }
  void GetShaderPrecisionFormat(GLenum shadertype, GLenum precisiontype, GLint* range,
                                GLint* precision) override {
    Record("GetShaderPrecisionFormat",
           {static_cast<double>(shadertype), static_cast<double>(precisiontype)});
  }
  const GLubyte* GetString(GLenum name) override {
    Record("GetString", {static_cast<double>(name)});
    return nullptr;
  }
  const GLubyte* GetStringi(GLenum name, GLuint index) override {
    Record("GetStringi", {static_cast<double>(name), static_cast<double>(index)});
    return nullptr;
  }
  GLint GetUniformLocation(GLuint program, const char* name) override {
    Record("GetUniformLocation", {static_cast<double>(program)});
    return static_cast<GLint>(Answer("GetUniformLocation"));
  }
  void InsertEventMarkerEXT(GLsizei length, const GLchar* marker) override {
    Record("InsertEventMarkerEXT", {static_cast<double>(length)});
  }
  void InvalidateFramebuffer(GLenum target, GLsizei count, const GLenum* attachments) override {
    Record("InvalidateFramebuffer", {static_cast<double>(target), static_cast<double>(count)});
  }
  void InvalidateSubFramebuffer(GLenum target, GLsizei count, const GLenum* attachments, GLint x,
                                GLint y, GLsizei width, GLsizei height) override {
    Record("InvalidateSubFramebuffer",
           {static_cast<double>(target), static_cast<double>(count), static_cast<double>(x),
            static_cast<double>(y), static_cast<double>(width), static_cast<double>(height)});
  }
  GLboolean IsSync(GLsync sync) override {
    Record("IsSync", {});
    return static_cast<GLboolean>(Answer("IsSync"));
  }
  GLboolean IsTexture(GLuint texture) override {
    Record("IsTexture", {static_cast<double>(texture)});
    return static_cast<GLboolean>(Answer("IsTexture"));
  }
  void LineWidth(GLfloat width) override { Record("LineWidth", {static_cast<double>(width)}); }
  void LinkProgram(GLuint program) override {
    Record("LinkProgram", {static_cast<double>(program)});
  }
  bool LockDiscardableTextureTALVENOR(GLuint texture_id) override {
    Record("LockDiscardableTextureTALVENOR", {static_cast<double>(texture_id)});
    return static_cast<bool>(Answer("LockDiscardableTextureTALVENOR"));
  }
  void* MapBufferRange(GLenum target, GLintptr offset, GLsizeiptr size,
                       GLbitfield access) override {
    Record("MapBufferRange", {static_cast<double>(target), static_cast<double>(offset),
                              static_cast<double>(size), static_cast<double>(access)});
    return nullptr;
  }
  void* MapBufferSubDataTALVENOR(GLuint target, GLintptr offset, GLsizeiptr size,
                                 GLenum access) override {
    Record("MapBufferSubDataTALVENOR", {static_cast<double>(target), static_cast<double>(offset),
                                        static_cast<double>(size), static_cast<double>(access)});
    return nullptr;
  }
  void* MapBufferTALVENOR(GLuint target, GLenum access) override {
    Record("MapBufferTALVENOR", {static_cast<double>(target), static_cast<double>(access)});
    return nullptr;
  }
  void* MapTexSubImage2DTALVENOR(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                 GLsizei width, GLsizei height, GLenum format, GLenum type,
                                 GLenum access) override {
    Record("MapTexSubImage2DTALVENOR",
           {static_cast<double>(target), static_cast<double>(level), static_cast<double>(xoffset),
            static_cast<double>(yoffset), static_cast<double>(width), static_cast<double>(height),
            static_cast<double>(format), static_cast<double>(type), static_cast<double>(access)});
    return nullptr;
  }
  void PixelStorei(GLenum pname, GLint param) override {
    Record("PixelStorei", {static_cast<double>(pname), static_cast<double>(param)});
  }
  void PopGroupMarkerEXT() override { Record("PopGroupMarkerEXT", {}); }
  void PushGroupMarkerEXT(GLsizei length, const GLchar* marker) override {
    Record("PushGroupMarkerEXT", {static_cast<double>(length)});
  }
  void ReadBuffer(GLenum src) override { Record("ReadBuffer", {static_cast<double>(src)}); }
  void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  void* pixels) override {
    Record("ReadPixels",
           {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
            static_cast<double>(height), static_cast<double>(format), static_cast<double>(type)});
  }
  void ReleaseShaderCompiler() override { Record("ReleaseShaderCompiler", {}); }
  void RenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width,
                           GLsizei height) override {
    Record("RenderbufferStorage", {static_cast<double>(target), static_cast<double>(internalformat),
                                   static_cast<double>(width), static_cast<double>(height)});
  }
  void RenderbufferStorageMultisampleEXT(GLenum target, GLsizei samples, GLenum internalformat,
                                         GLsizei width, GLsizei height) override {
    Record("RenderbufferStorageMultisampleEXT",
           {static_cast<double>(target), static_cast<double>(samples),
            static_cast<double>(internalformat), static_cast<double>(width),
            static_cast<double>(height)});
  }
  void RenderbufferStorageMultisampleTALVENOR(GLenum target, GLsizei samples, GLenum internalformat,
                                              GLsizei width, GLsizei height) override {
    Record("RenderbufferStorageMultisampleTALVENOR",
           {static_cast<double>(target), static_cast<double>(samples),
            static_cast<double>(internalformat), static_cast<double>(width),
            static_cast<double>(height)});
  }
  void ResizeTALVENOR(GLuint width, GLuint height, GLfloat scale_factor, GLcolorSpace color_space,
                      GLboolean alpha) override {
    Record("ResizeTALVENOR", {static_cast<double>(width), static_cast<double>(height),
                              static_cast<double>(scale_factor), static_cast<double>(alpha)});
  }
  void SamplerParameteri(GLuint sampler, GLenum pname, GLint param) override {
    Record("SamplerParameteri",
           {static_cast<double>(sampler), static_cast<double>(pname), static_cast<double>(param)});
  }
  void SamplerParameteriv(GLuint sampler, GLenum pname, const GLint* params) override {
    Record("SamplerParameteriv", {static_cast<double>(sampler), static_cast<double>(pname)});
  }
  void ScheduleCALayerInUseQueryTALVENOR(GLsizei count, const GLuint* textures) override {
    std::vector<double> args{static_cast<double>(count)};
    for (GLsizei i = 0; i < count; ++i) args.push_back(textures[i]);
    Record("ScheduleCALayerInUseQueryTALVENOR", std::move(args));
  }
  void ScheduleDCLayerTALVENOR(GLuint texture_0, GLuint texture_1, GLint z_order, GLint content_x,
                               GLint content_y, GLint content_width, GLint content_height,
                               GLint quad_x, GLint quad_y, GLint quad_width, GLint quad_height,
                               GLfloat transform_c1r1, GLfloat transform_c2r1,
                               GLfloat transform_c1r2, GLfloat transform_c2r2, GLfloat transform_tx,
                               GLfloat transform_ty, GLboolean is_clipped, GLint clip_x,
                               GLint clip_y, GLint clip_width, GLint clip_height,
                               GLuint protected_video_type) override {
    Record("ScheduleDCLayerTALVENOR", {static_cast<double>(texture_0),
                                       static_cast<double>(texture_1),
                                       static_cast<double>(z_order),
                                       static_cast<double>(content_x),
                                       static_cast<double>(content_y),
                                       static_cast<double>(content_width),
                                       static_cast<double>(content_height),
                                       static_cast<double>(quad_x),
                                       static_cast<double>(quad_y),
                                       static_cast<double>(quad_width),
                                       static_cast<double>(quad_height),
                                       static_cast<double>(transform_c1r1),
                                       static_cast<double>(transform_c2r1),
                                       static_cast<double>(transform_c1r2),
                                       static_cast<double>(transform_c2r2),
                                       static_cast<double>(transform_tx),
                                       static_cast<double>(transform_ty),
                                       static_cast<double>(is_clipped),
                                       static_cast<double>(clip_x),
                                       static_cast<double>(clip_y),
                                       static_cast<double>(clip_width),
                                       static_cast<double>(clip_height),
                                       static_cast<double>(protected_video_type)});
  }
  void Scissor(GLint x, GLint y, GLsizei width, GLsizei height) override {
    Record("Scissor", {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
                       static_cast<double>(height)});
  }
  void SetColorSpaceMetadataTALVENOR(GLuint texture_id, GLcolorSpace color_space) override {
    Record("SetColorSpaceMetadataTALVENOR", {static_cast<double>(texture_id)});
  }
  void SetDrawRectangleTALVENOR(GLint x, GLint y, GLint width, GLint height) override {
    Record("SetDrawRectangleTALVENOR", {static_cast<double>(x), static_cast<double>(y),
                                        static_cast<double>(width), static_cast<double>(height)});
  }
  void SetEnableDCLayersTALVENOR(GLboolean enable) override {
    Record("SetEnableDCLayersTALVENOR", {static_cast<double>(enable)});
  }
  void ShaderSource(GLuint shader, GLsizei count, const GLchar* const* str,
                    const GLint* length) override {
    Record("ShaderSource", {static_cast<double>(shader), static_cast<double>(count)});
  }
  void StencilFunc(GLenum func, GLint ref, GLuint mask) override {
    Record("StencilFunc",
           {static_cast<double>(func), static_cast<double>(ref), static_cast<double>(mask)});
  }
  void StencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask) override {
    Record("StencilFuncSeparate", {static_cast<double>(face), static_cast<double>(func),
                                   static_cast<double>(ref), static_cast<double>(mask)});
  }
  void StencilMask(GLuint mask) override { Record("StencilMask", {static_cast<double>(mask)}); }
  void StencilMaskSeparate(GLenum face, GLuint mask) override {
    Record("StencilMaskSeparate", {static_cast<double>(face), static_cast<double>(mask)});
  }
  void StencilOp(GLenum fail, GLenum zfail, GLenum zpass) override {
    Record("StencilOp",
           {static_cast<double>(fail), static_cast<double>(zfail), static_cast<double>(zpass)});
  }
  void StencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass) override {
    Record("StencilOpSeparate", {static_cast<double>(face), static_cast<double>(fail),
                                 static_cast<double>(zfail), static_cast<double>(zpass)});
  }
  void TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const void* pixels) override {
    Record("TexImage2D", {static_cast<double>(target), static_cast<double>(level),
                          static_cast<double>(internalformat), static_cast<double>(width),
                          static_cast<double>(height), static_cast<double>(border),
                          static_cast<double>(format), static_cast<double>(type)});
  }
  void TexParameterf(GLenum target, GLenum pname, GLfloat param) override {
    Record("TexParameterf",
           {static_cast<double>(target), static_cast<double>(pname), static_cast<double>(param)});
  }
  void TexParameterfv(GLenum target, GLenum pname, const GLfloat* params) override {
    Record("TexParameterfv", {static_cast<double>(target), static_cast<double>(pname)});
  }
  void TexParameteri(GLenum target, GLenum pname, GLint param) override {
    Record("TexParameteri",
           {static_cast<double>(target), static_cast<double>(pname), static_cast<double>(param)});
  }
  void TexParameteriv(GLenum target, GLenum pname, const GLint* params) override {
    Record("TexParameteriv", {static_cast<double>(target), static_cast<double>(pname)});
  }
  void TexStorage2DEXT(GLenum target, GLsizei levels, GLenum internal_format, GLsizei width,
                       GLsizei height) override {
    Record("TexStorage2DEXT", {static_cast<double>(target), static_cast<double>(levels),
                               static_cast<double>(internal_format), static_cast<double>(width),
                               static_cast<double>(height)});
  }
  void TexStorage2DImageTALVENOR(GLenum target, GLenum internal_format, GLenum buffer_usage,
                                 GLsizei width, GLsizei height) override {
    Record("TexStorage2DImageTALVENOR",
           {static_cast<double>(target), static_cast<double>(internal_format),
            static_cast<double>(buffer_usage), static_cast<double>(width),
            static_cast<double>(height)});
  }
  void TexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                     GLsizei height, GLenum format, GLenum type, const void* pixels) override {
    Record("TexSubImage2D",
           {static_cast<double>(target), static_cast<double>(level), static_cast<double>(xoffset),
            static_cast<double>(yoffset), static_cast<double>(width), static_cast<double>(height),
            static_cast<double>(format), static_cast<double>(type)});
  }
  void TraceBeginTALVENOR(const char* category_name, const char* trace_name) override {
    Record("TraceBeginTALVENOR", {});
  }
  void TraceEndTALVENOR() override { Record("TraceEndTALVENOR", {}); }
  void Uniform1f(GLint location, GLfloat x) override {
    Record("Uniform1f", {static_cast<double>(location), static_cast<double>(x)});
  }
  void Uniform1fv(GLint location, GLsizei count, const GLfloat* v) override {
    Record("Uniform1fv", {static_cast<double>(location), static_cast<double>(count)});
  }
  void Uniform1i(GLint location, GLint x) override {
    Record("Uniform1i", {static_cast<double>(location), static_cast<double>(x)});
  }
  void Uniform1iv(GLint location, GLsizei count, const GLint* v) override {
    Record("Uniform1iv", {static_cast<double>(location), static_cast<double>(count)});
  }
  void Uniform2f(GLint location, GLfloat x, GLfloat y) override {
    Record("Uniform2f",
           {static_cast<double>(location), static_cast<double>(x), static_cast<double>(y)});
  }
  void Uniform2fv(GLint location, GLsizei count, const GLfloat* v) override {
    Record("Uniform2fv", {static_cast<double>(location), static_cast<double>(count)});
  }
  void Uniform2i(GLint location, GLint x, GLint y) override {
    Record("Uniform2i",
           {static_cast<double>(location), static_cast<double>(x), static_cast<double>(y)});
  }
  void Uniform2iv(GLint location, GLsizei count, const GLint* v) override {
    Record("Uniform2iv", {static_cast<double>(location), static_cast<double>(count)});
  }
  void Uniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z) override {
    Record("Uniform3f", {static_cast<double>(location), static_cast<double>(x),
                         static_cast<double>(y), static_cast<double>(z)});
  }
  void Uniform3fv(GLint location, GLsizei count, const GLfloat* v) override {
    Record("Uniform3fv", {static_cast<double>(location), static_cast<double>(count)});
  }
  void Uniform3i(GLint location, GLint x, GLint y, GLint z) override {
    Record("Uniform3i", {static_cast<double>(location), static_cast<double>(x),
                         static_cast<double>(y), static_cast<double>(z)});
  }
  void Uniform3iv(GLint location, GLsizei count, const GLint* v) override {
    Record("Uniform3iv", {static_cast<double>(location), static_cast<double>(count)});
  }
  void Uniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) override {
    Record("Uniform4f", {static_cast<double>(location), static_cast<double>(x),
                         static_cast<double>(y), static_cast<double>(z), static_cast<double>(w)});
  }
  void Uniform4fv(GLint location, GLsizei count, const GLfloat* v) override {
    Record("Uniform4fv", {static_cast<double>(location), static_cast<double>(count)});
  }
  void Uniform4i(GLint location, GLint x, GLint y, GLint z, GLint w) override {
    Record("Uniform4i", {static_cast<double>(location), static_cast<double>(x),
                         static_cast<double>(y), static_cast<double>(z), static_cast<double>(w)});
  }
  void Uniform4iv(GLint location, GLsizei count, const GLint* v) override {
    Record("Uniform4iv", {static_cast<double>(location), static_cast<double>(count)});
  }
  void UniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose,
                        const GLfloat* value) override {
    Record("UniformMatrix2fv", {static_cast<double>(location), static_cast<double>(count),
                                static_cast<double>(transpose)});
  }
  void UniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose,
                        const GLfloat* value) override {
    Record("UniformMatrix3fv", {static_cast<double>(location), static_cast<double>(count),
                                static_cast<double>(transpose)});
  }
  void UniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                        const GLfloat* value) override {
    Record("UniformMatrix4fv", {static_cast<double>(location), static_cast<double>(count),
                                static_cast<double>(transpose)});
  }
  void UnlockDiscardableTextureTALVENOR(GLuint texture_id) override {
    Record("UnlockDiscardableTextureTALVENOR", {static_cast<double>(texture_id)});
  }
  void UnmapBufferSubDataTALVENOR(const void* mem) override {
    Record("UnmapBufferSubDataTALVENOR", {});
  }
  GLboolean UnmapBufferTALVENOR(GLuint target) override {
    Record("UnmapBufferTALVENOR", {static_cast<double>(target)});
    return static_cast<GLboolean>(Answer("UnmapBufferTALVENOR"));
  }
  void UnmapTexSubImage2DTALVENOR(const void* mem) override {
    Record("UnmapTexSubImage2DTALVENOR", {});
  }
  void UseProgram(GLuint program) override { Record("UseProgram", {static_cast<double>(program)}); }
  void VertexAttrib1f(GLuint indx, GLfloat x) override {
    Record("VertexAttrib1f", {static_cast<double>(indx), static_cast<double>(x)});
  }
  void VertexAttrib1fv(GLuint indx, const GLfloat* values) override {
    Record("VertexAttrib1fv", {static_cast<double>(indx)});
  }
  void VertexAttrib2f(GLuint indx, GLfloat x, GLfloat y) override {
    Record("VertexAttrib2f",
           {static_cast<double>(indx), static_cast<double>(x), static_cast<double>(y)});
  }
  void VertexAttrib2fv(GLuint indx, const GLfloat* values) override {
    Record("VertexAttrib2fv", {static_cast<double>(indx)});
  }
  void VertexAttrib3f(GLuint indx, GLfloat x, GLfloat y, GLfloat z) override {
    Record("VertexAttrib3f", {static_cast<double>(indx), static_cast<double>(x),
                              static_cast<double>(y), static_cast<double>(z)});
  }
  void VertexAttrib3fv(GLuint indx, const GLfloat* values) override {
    Record("VertexAttrib3fv", {static_cast<double>(indx)});
  }
  void VertexAttrib4f(GLuint indx, GLfloat x, GLfloat y, GLfloat z, GLfloat w) override {
    Record("VertexAttrib4f",
           {static_cast<double>(indx), static_cast<double>(x), static_cast<double>(y),
            static_cast<double>(z), static_cast<double>(w)});
  }
  void VertexAttrib4fv(GLuint indx, const GLfloat* values) override {
    Record("VertexAttrib4fv", {static_cast<double>(indx)});
  }
  void VertexAttribDivisorANGLE(GLuint index, GLuint divisor) override {
    Record("VertexAttribDivisorANGLE", {static_cast<double>(index), static_cast<double>(divisor)});
  }
  void VertexAttribI4i(GLuint indx, GLint x, GLint y, GLint z, GLint w) override {
    Record("VertexAttribI4i",
           {static_cast<double>(indx), static_cast<double>(x), static_cast<double>(y),
            static_cast<double>(z), static_cast<double>(w)});
  }
  void VertexAttribI4iv(GLuint indx, const GLint* values) override {
    Record("VertexAttribI4iv", {static_cast<double>(indx)});
  }
  void VertexAttribI4ui(GLuint indx, GLuint x, GLuint y, GLuint z, GLuint w) override {
    Record("VertexAttribI4ui",
           {static_cast<double>(indx), static_cast<double>(x), static_cast<double>(y),
            static_cast<double>(z), static_cast<double>(w)});
  }
  void VertexAttribI4uiv(GLuint indx, const GLuint* values) override {
    Record("VertexAttribI4uiv", {static_cast<double>(indx)});
  }
  void VertexAttribIPointer(GLuint indx, GLint size, GLenum type, GLsizei stride,
                            const void* ptr) override {
    Record("VertexAttribIPointer", {static_cast<double>(indx), static_cast<double>(size),
                                    static_cast<double>(type), static_cast<double>(stride)});
  }
  void VertexAttribPointer(GLuint indx, GLint size, GLenum type, GLboolean normalized,
                           GLsizei stride, const void* ptr) override {
    Record("VertexAttribPointer",
           {static_cast<double>(indx), static_cast<double>(size), static_cast<double>(type),
            static_cast<double>(normalized), static_cast<double>(stride)});
  }
  void Viewport(GLint x, GLint y, GLsizei width, GLsizei height) override {
    Record("Viewport", {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
                        static_cast<double>(height)});
  }
  void WaitGpuFenceTALVENOR(GLuint gpu_fence_id) override {
    Record("WaitGpuFenceTALVENOR", {static_cast<double>(gpu_fence_id)});
  }
  void WaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) override {
    Record("WaitSync", {static_cast<double>(flags), static_cast<double>(timeout)});
  }
  void WaitSyncTokenTALVENOR(const gpu::SyncToken* sync_token) override {
    Record("WaitSyncTokenTALVENOR", {});
  }
  void WindowRectanglesEXT(GLenum mode, GLsizei count, const GLint* box) override {
    Record("WindowRectanglesEXT", {static_cast<double>(mode), static_cast<double>(count)});
  }

 private:
  void Record(const char* name, std::vector<double> args);
  int64_t Answer(std::string_view name) const;
  GLuint NextId() { return next_id_++; }
  void FillIds(GLsizei n, GLuint* ids);

  std::vector<Call> calls_;
  bool recording_ = true;
  std::map<std::string, int64_t, std::less<>> answers_;
  std::map<GLenum, GLint> integers_;
  GLuint64 query_result_ = 0;
  bool query_available_ = true;
  GLuint next_id_ = 1;
  FakeSyncTokenStream sync_tokens_;
};

}  // namespace loom

#endif  // TESTING_GPU_TEST_GLES2_INTERFACE_H_
