#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_ENTRY_POINTS_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_ENTRY_POINTS_H_

// Every entry point of the GLES2 interface, written once as
//   X(return type, name, (parameters), (arguments), egl, cached state)
// for the interface, the EGL implementation, the Skia-resetting client and the recording fake to
// expand.
//   egl: Forward where the EGL implementation passes the call on to the GL function of the same
//     name with the same arguments (its definition is expanded from here), Own where it is written
//     by hand.
//   cached state: the part of the context's state that a cache kept over it (Skia's) must drop
//     after the call, None if nothing; BufferTarget and Capability depend on the first argument
//     (a buffer target, a capability) and are dropped before the call.
// clang-format off
#define LOOM_GLES2_ENTRY_POINTS(X) \
  X(void, ActiveTexture, (GLenum texture), (texture), Forward, TextureBinding) \
  X(void, AttachShader, (GLuint program, GLuint shader), (program, shader), Forward, None) \
  X(void, BeginBatchReadAccessSharedImageTALVENOR, (), (), Own, None) \
  X(void, BeginQueryEXT, (GLenum target, GLuint id), (target, id), Own, None) \
  X(void, BeginSharedImageAccessDirectTALVENOR, \
    (GLuint texture, GLenum mode), \
    (texture, mode), Own, None) \
  X(void, BindAttribLocation, \
    (GLuint program, GLuint index, const char* name), \
    (program, index, name), Forward, None) \
  X(void, BindBuffer, (GLenum target, GLuint buffer), (target, buffer), Own, BufferTarget) \
  X(void, BindBufferBase, \
    (GLenum target, GLuint index, GLuint buffer), \
    (target, index, buffer), Own, BufferTarget) \
  X(void, BindBufferRange, \
    (GLenum target, GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size), \
    (target, index, buffer, offset, size), Own, BufferTarget) \
  X(void, BindFragDataLocationEXT, \
    (GLuint program, GLuint color_number, const char* name), \
    (program, color_number, name), Own, None) \
  X(void, BindFragDataLocationIndexedEXT, \
    (GLuint program, GLuint color_number, GLuint index, const char* name), \
    (program, color_number, index, name), Own, None) \
  X(void, BindFramebuffer, \
    (GLenum target, GLuint framebuffer), \
    (target, framebuffer), Forward, RenderTarget) \
  X(void, BindRenderbuffer, \
    (GLenum target, GLuint renderbuffer), \
    (target, renderbuffer), Forward, RenderTarget) \
  X(void, BindSampler, (GLuint unit, GLuint sampler), (unit, sampler), Forward, None) \
  X(void, BindTexture, \
    (GLenum target, GLuint texture), \
    (target, texture), Own, TextureBinding) \
  X(void, BindUniformLocationTALVENOR, \
    (GLuint program, GLint location, const char* name), \
    (program, location, name), Own, None) \
  X(void, BindVertexArrayOES, (GLuint array), (array), Own, Vertex) \
  X(void, BlendBarrierKHR, (), (), Own, None) \
  X(void, BlendColor, \
    (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), \
    (red, green, blue, alpha), Forward, Blend) \
  X(void, BlendEquation, (GLenum mode), (mode), Forward, Blend) \
  X(void, BlendEquationSeparate, \
    (GLenum mode_rgb, GLenum mode_alpha), \
    (mode_rgb, mode_alpha), Forward, Blend) \
  X(void, BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor), Forward, Blend) \
  X(void, BlendFuncSeparate, \
    (GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha, GLenum dst_alpha), \
    (src_rgb, dst_rgb, src_alpha, dst_alpha), Forward, Blend) \
  X(void, BlitFramebufferTALVENOR, \
    (GLint src_x0, GLint src_y0, GLint src_x1, GLint src_y1, GLint dst_x0, GLint dst_y0, \
     GLint dst_x1, GLint dst_y1, GLbitfield mask, GLenum filter), \
    (src_x0, src_y0, src_x1, src_y1, dst_x0, dst_y0, dst_x1, dst_y1, mask, filter), Own, None) \
  X(void, BufferData, \
    (GLenum target, GLsizeiptr size, const void* data, GLenum usage), \
    (target, size, data, usage), Own, None) \
  X(void, BufferSubData, \
    (GLenum target, GLintptr offset, GLsizeiptr size, const void* data), \
    (target, offset, size, data), Own, None) \
  X(GLenum, CheckFramebufferStatus, (GLenum target), (target), Forward, None) \
  X(void, Clear, (GLbitfield mask), (mask), Forward, None) \
  X(void, ClearColor, \
    (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), \
    (red, green, blue, alpha), Forward, None) \
  X(void, ClearStencil, (GLint s), (s), Forward, None) \
  X(GLenum, ClientWaitSync, \
    (GLsync sync, GLbitfield flags, GLuint64 timeout), \
    (sync, flags, timeout), Forward, None) \
  X(void, ColorMask, \
    (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), \
    (red, green, blue, alpha), Forward, Misc) \
  X(void, CompileShader, (GLuint shader), (shader), Own, None) \
  X(void, CompressedTexImage2D, \
    (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, \
     GLint border, GLsizei image_size, const void* data), \
    (target, level, internalformat, width, height, border, image_size, data), Forward, None) \
  X(void, CompressedTexSubImage2D, \
    (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, \
     GLenum format, GLsizei image_size, const void* data), \
    (target, level, xoffset, yoffset, width, height, format, image_size, data), Forward, None) \
  X(void, CopySubTextureTALVENOR, \
    (GLuint source_id, GLint source_level, GLenum dest_target, GLuint dest_id, GLint dest_level, \
     GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height, \
     GLboolean unpack_flip_y, GLboolean unpack_premultiply_alpha, \
     GLboolean unpack_unmultiply_alpha), \
    (source_id, source_level, dest_target, dest_id, dest_level, xoffset, yoffset, x, y, width, \
     height, unpack_flip_y, unpack_premultiply_alpha, unpack_unmultiply_alpha), Own, None) \
  X(void, CopyTexImage2D, \
    (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, \
     GLsizei height, GLint border), \
    (target, level, internalformat, x, y, width, height, border), Forward, None) \
  X(void, CopyTexSubImage2D, \
    (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, \
     GLsizei height), \
    (target, level, xoffset, yoffset, x, y, width, height), Forward, None) \
  X(void, CoverageModulationTALVENOR, (GLenum components), (components), Own, MSAAEnable) \
  X(GLuint, CreateAndTexStorage2DSharedImageTALVENOR, \
    (const gpu::Mailbox& mailbox), \
    (mailbox), Own, None) \
  X(GLuint, CreateClientGpuFenceTALVENOR, (const gfx::GpuFence* source), (source), Own, None) \
  X(GLuint, CreateGpuFenceTALVENOR, (), (), Own, None) \
  X(GLuint, CreateProgram, (), (), Forward, None) \
  X(GLuint, CreateShader, (GLenum type), (type), Forward, None) \
  X(void, CullFace, (GLenum mode), (mode), Forward, None) \
  X(void, DeleteBuffers, \
    (GLsizei n, const GLuint* buffers), \
    (n, buffers), Forward, VertexAndMisc) \
  X(void, DeleteFramebuffers, \
    (GLsizei n, const GLuint* framebuffers), \
    (n, framebuffers), Forward, RenderTarget) \
  X(void, DeleteProgram, (GLuint program), (program), Own, None) \
  X(void, DeleteQueriesEXT, (GLsizei n, const GLuint* queries), (n, queries), Own, None) \
  X(void, DeleteRenderbuffers, \
    (GLsizei n, const GLuint* renderbuffers), \
    (n, renderbuffers), Forward, RenderTarget) \
  X(void, DeleteSamplers, (GLsizei n, const GLuint* samplers), (n, samplers), Forward, None) \
  X(void, DeleteShader, (GLuint shader), (shader), Forward, None) \
  X(void, DeleteSync, (GLsync sync), (sync), Forward, None) \
  X(void, DeleteTextures, \
    (GLsizei n, const GLuint* textures), \
    (n, textures), Own, TextureBinding) \
  X(void, DeleteVertexArraysOES, (GLsizei n, const GLuint* arrays), (n, arrays), Own, Vertex) \
  X(void, DepthMask, (GLboolean flag), (flag), Forward, Misc) \
  X(void, DestroyGpuFenceTALVENOR, (GLuint gpu_fence_id), (gpu_fence_id), Own, None) \
  X(void, Disable, (GLenum cap), (cap), Forward, Capability) \
  X(void, DisableVertexAttribArray, (GLuint index), (index), Forward, Vertex) \
  X(void, DiscardBackbufferTALVENOR, (), (), Own, None) \
  X(void, DiscardFramebufferEXT, \
    (GLenum target, GLsizei count, const GLenum* attachments), \
    (target, count, attachments), Own, RenderTarget) \
  X(void, DrawArrays, \
    (GLenum mode, GLint first, GLsizei count), \
    (mode, first, count), Forward, None) \
  X(void, DrawArraysInstancedANGLE, \
    (GLenum mode, GLint first, GLsizei count, GLsizei primcount), \
    (mode, first, count, primcount), Own, None) \
  X(void, DrawBuffersEXT, (GLsizei count, const GLenum* bufs), (count, bufs), Own, None) \
  X(void, DrawElements, \
    (GLenum mode, GLsizei count, GLenum type, const void* indices), \
    (mode, count, type, indices), Forward, None) \
  X(void, DrawElementsInstancedANGLE, \
    (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei primcount), \
    (mode, count, type, indices, primcount), Own, None) \
  X(void, DrawRangeElements, \
    (GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices), \
    (mode, start, end, count, type, indices), Forward, None) \
  X(void, Enable, (GLenum cap), (cap), Forward, Capability) \
  X(void, EnableVertexAttribArray, (GLuint index), (index), Forward, Vertex) \
  X(void, EndBatchReadAccessSharedImageTALVENOR, (), (), Own, None) \
  X(void, EndQueryEXT, (GLenum target), (target), Own, None) \
  X(void, EndSharedImageAccessDirectTALVENOR, (GLuint texture), (texture), Own, None) \
  X(GLsync, FenceSync, (GLenum condition, GLbitfield flags), (condition, flags), Forward, None) \
  X(void, Finish, (), (), Forward, None) \
  X(void, Flush, (), (), Forward, None) \
  X(void, FlushMappedBufferRange, \
    (GLenum target, GLintptr offset, GLsizeiptr size), \
    (target, offset, size), Own, None) \
  X(void, FramebufferRenderbuffer, \
    (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer), \
    (target, attachment, renderbuffertarget, renderbuffer), Forward, None) \
  X(void, FramebufferTexture2D, \
    (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), \
    (target, attachment, textarget, texture, level), Forward, RenderTarget) \
  X(void, FramebufferTexture2DMultisampleEXT, \
    (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level, \
     GLsizei samples), \
    (target, attachment, textarget, texture, level, samples), Own, None) \
  X(void, FramebufferTextureLayer, \
    (GLenum target, GLenum attachment, GLuint texture, GLint level, GLint layer), \
    (target, attachment, texture, level, layer), Forward, RenderTarget) \
  X(void, FrontFace, (GLenum mode), (mode), Forward, Misc) \
  X(void, GenBuffers, (GLsizei n, GLuint* buffers), (n, buffers), Forward, None) \
  X(void, GenFramebuffers, (GLsizei n, GLuint* framebuffers), (n, framebuffers), Forward, None) \
  X(void, GenQueriesEXT, (GLsizei n, GLuint* queries), (n, queries), Own, None) \
  X(void, GenRenderbuffers, \
    (GLsizei n, GLuint* renderbuffers), \
    (n, renderbuffers), Forward, None) \
  X(void, GenSamplers, (GLsizei n, GLuint* samplers), (n, samplers), Forward, None) \
  X(void, GenSyncTokenTALVENOR, (gpu::SyncToken* sync_token), (sync_token), Own, None) \
  X(void, GenTextures, (GLsizei n, GLuint* textures), (n, textures), Forward, None) \
  X(void, GenUnverifiedSyncTokenTALVENOR, (gpu::SyncToken* sync_token), (sync_token), Own, None) \
  X(void, GenVertexArraysOES, (GLsizei n, GLuint* arrays), (n, arrays), Own, None) \
  X(void, GenerateMipmap, (GLenum target), (target), Forward, None) \
  X(void, GetBufferParameteriv, \
    (GLenum target, GLenum pname, GLint* params), \
    (target, pname, params), Own, None) \
  X(GLenum, GetError, (), (), Own, None) \
  X(void, GetFramebufferAttachmentParameteriv, \
    (GLenum target, GLenum attachment, GLenum pname, GLint* params), \
    (target, attachment, pname, params), Forward, None) \
  X(GLenum, GetGraphicsResetStatusKHR, (), (), Own, None) \
  X(void, GetIntegerv, (GLenum pname, GLint* params), (pname, params), Forward, None) \
  X(void, GetInternalformativ, \
    (GLenum target, GLenum format, GLenum pname, GLsizei buf_size, GLint* params), \
    (target, format, pname, buf_size, params), Forward, None) \
  X(void, GetProgramInfoLog, \
    (GLuint program, GLsizei bufsize, GLsizei* length, char* infolog), \
    (program, bufsize, length, infolog), Forward, None) \
  X(void, GetProgramiv, \
    (GLuint program, GLenum pname, GLint* params), \
    (program, pname, params), Forward, None) \
  X(void, GetQueryObjectui64vEXT, \
    (GLuint id, GLenum pname, GLuint64* params), \
    (id, pname, params), Own, None) \
  X(void, GetQueryObjectuivEXT, \
    (GLuint id, GLenum pname, GLuint* params), \
    (id, pname, params), Own, None) \
  X(void, GetQueryivEXT, \
    (GLenum target, GLenum pname, GLint* params), \
    (target, pname, params), Own, None) \
  X(void, GetRenderbufferParameteriv, \
    (GLenum target, GLenum pname, GLint* params), \
    (target, pname, params), Forward, None) \
  X(void, GetShaderInfoLog, \
    (GLuint shader, GLsizei bufsize, GLsizei* length, char* infolog), \
    (shader, bufsize, length, infolog), Forward, None) \
  X(void, GetShaderPrecisionFormat, \
    (GLenum shadertype, GLenum precisiontype, GLint* range, GLint* precision), \
    (shadertype, precisiontype, range, precision), Forward, None) \
  X(void, GetShaderiv, \
    (GLuint shader, GLenum pname, GLint* params), \
    (shader, pname, params), Forward, None) \
  X(const GLubyte*, GetString, (GLenum name), (name), Forward, None) \
  X(const GLubyte*, GetStringi, (GLenum name, GLuint index), (name, index), Forward, None) \
  X(GLint, GetUniformLocation, (GLuint program, const char* name), (program, name), Own, None) \
  X(void, InsertEventMarkerEXT, \
    (GLsizei length, const GLchar* marker), \
    (length, marker), Own, None) \
  X(void, InvalidateFramebuffer, \
    (GLenum target, GLsizei count, const GLenum* attachments), \
    (target, count, attachments), Forward, None) \
  X(void, InvalidateSubFramebuffer, \
    (GLenum target, GLsizei count, const GLenum* attachments, GLint x, GLint y, GLsizei width, \
     GLsizei height), \
    (target, count, attachments, x, y, width, height), Forward, None) \
  X(GLboolean, IsSync, (GLsync sync), (sync), Forward, None) \
  X(GLboolean, IsTexture, (GLuint texture), (texture), Forward, None) \
  X(void, LineWidth, (GLfloat width), (width), Forward, Misc) \
  X(void, LinkProgram, (GLuint program), (program), Own, None) \
  X(bool, LockDiscardableTextureTALVENOR, (GLuint texture_id), (texture_id), Own, TextureBinding) \
  X(void*, MapBufferRange, \
    (GLenum target, GLintptr offset, GLsizeiptr size, GLbitfield access), \
    (target, offset, size, access), Own, None) \
  X(void*, MapBufferSubDataTALVENOR, \
    (GLuint target, GLintptr offset, GLsizeiptr size, GLenum access), \
    (target, offset, size, access), Own, None) \
  X(void*, MapBufferTALVENOR, (GLuint target, GLenum access), (target, access), Own, None) \
  X(void*, MapTexSubImage2DTALVENOR, \
    (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, \
     GLenum format, GLenum type, GLenum access), \
    (target, level, xoffset, yoffset, width, height, format, type, access), Own, None) \
  X(void, PixelStorei, (GLenum pname, GLint param), (pname, param), Forward, PixelStore) \
  X(void, PopGroupMarkerEXT, (), (), Own, None) \
  X(void, PushGroupMarkerEXT, \
    (GLsizei length, const GLchar* marker), \
    (length, marker), Own, None) \
  X(void, ReadBuffer, (GLenum src), (src), Forward, None) \
  X(void, ReadPixels, \
    (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), \
    (x, y, width, height, format, type, pixels), Forward, None) \
  X(void, ReleaseShaderCompiler, (), (), Forward, None) \
  X(void, RenderbufferStorage, \
    (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), \
    (target, internalformat, width, height), Forward, None) \
  X(void, RenderbufferStorageMultisampleEXT, \
    (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height), \
    (target, samples, internalformat, width, height), Own, None) \
  X(void, RenderbufferStorageMultisampleTALVENOR, \
    (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height), \
    (target, samples, internalformat, width, height), Own, None) \
  X(void, ResizeTALVENOR, \
    (GLuint width, GLuint height, GLfloat scale_factor, GLcolorSpace color_space, \
     GLboolean alpha), \
    (width, height, scale_factor, color_space, alpha), Own, None) \
  X(void, SamplerParameteri, \
    (GLuint sampler, GLenum pname, GLint param), \
    (sampler, pname, param), Forward, None) \
  X(void, SamplerParameteriv, \
    (GLuint sampler, GLenum pname, const GLint* params), \
    (sampler, pname, params), Forward, None) \
  X(void, ScheduleCALayerInUseQueryTALVENOR, \
    (GLsizei count, const GLuint* textures), \
    (count, textures), Own, None) \
  X(void, ScheduleDCLayerTALVENOR, \
    (GLuint texture_0, GLuint texture_1, GLint z_order, GLint content_x, GLint content_y, \
     GLint content_width, GLint content_height, GLint quad_x, GLint quad_y, GLint quad_width, \
     GLint quad_height, GLfloat transform_c1r1, GLfloat transform_c2r1, GLfloat transform_c1r2, \
     GLfloat transform_c2r2, GLfloat transform_tx, GLfloat transform_ty, GLboolean is_clipped, \
     GLint clip_x, GLint clip_y, GLint clip_width, GLint clip_height, \
     GLuint protected_video_type), \
    (texture_0, texture_1, z_order, content_x, content_y, content_width, content_height, quad_x, \
     quad_y, quad_width, quad_height, transform_c1r1, transform_c2r1, transform_c1r2, \
     transform_c2r2, transform_tx, transform_ty, is_clipped, clip_x, clip_y, clip_width, \
     clip_height, protected_video_type), Own, None) \
  X(void, Scissor, \
    (GLint x, GLint y, GLsizei width, GLsizei height), \
    (x, y, width, height), Forward, View) \
  X(void, SetColorSpaceMetadataTALVENOR, \
    (GLuint texture_id, GLcolorSpace color_space), \
    (texture_id, color_space), Own, None) \
  X(void, SetDrawRectangleTALVENOR, \
    (GLint x, GLint y, GLint width, GLint height), \
    (x, y, width, height), Own, None) \
  X(void, SetEnableDCLayersTALVENOR, (GLboolean enable), (enable), Own, None) \
  X(void, ShaderSource, \
    (GLuint shader, GLsizei count, const GLchar* const* str, const GLint* length), \
    (shader, count, str, length), Forward, None) \
  X(void, StencilFunc, \
    (GLenum func, GLint ref, GLuint mask), \
    (func, ref, mask), Forward, Stencil) \
  X(void, StencilFuncSeparate, \
    (GLenum face, GLenum func, GLint ref, GLuint mask), \
    (face, func, ref, mask), Forward, Stencil) \
  X(void, StencilMask, (GLuint mask), (mask), Forward, Stencil) \
  X(void, StencilMaskSeparate, (GLenum face, GLuint mask), (face, mask), Forward, Stencil) \
  X(void, StencilOp, \
    (GLenum fail, GLenum zfail, GLenum zpass), \
    (fail, zfail, zpass), Forward, Stencil) \
  X(void, StencilOpSeparate, \
    (GLenum face, GLenum fail, GLenum zfail, GLenum zpass), \
    (face, fail, zfail, zpass), Forward, Stencil) \
  X(void, TexImage2D, \
    (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, \
     GLint border, GLenum format, GLenum type, const void* pixels), \
    (target, level, internalformat, width, height, border, format, type, pixels), Forward, None) \
  X(void, TexParameterf, \
    (GLenum target, GLenum pname, GLfloat param), \
    (target, pname, param), Forward, None) \
  X(void, TexParameterfv, \
    (GLenum target, GLenum pname, const GLfloat* params), \
    (target, pname, params), Forward, None) \
  X(void, TexParameteri, \
    (GLenum target, GLenum pname, GLint param), \
    (target, pname, param), Own, None) \
  X(void, TexParameteriv, \
    (GLenum target, GLenum pname, const GLint* params), \
    (target, pname, params), Forward, None) \
  X(void, TexStorage2DEXT, \
    (GLenum target, GLsizei levels, GLenum internal_format, GLsizei width, GLsizei height), \
    (target, levels, internal_format, width, height), Own, None) \
  X(void, TexStorage2DImageTALVENOR, \
    (GLenum target, GLenum internal_format, GLenum buffer_usage, GLsizei width, GLsizei height), \
    (target, internal_format, buffer_usage, width, height), Own, None) \
  X(void, TexSubImage2D, \
    (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, \
     GLenum format, GLenum type, const void* pixels), \
    (target, level, xoffset, yoffset, width, height, format, type, pixels), Forward, None) \
  X(void, TraceBeginTALVENOR, \
    (const char* category_name, const char* trace_name), \
    (category_name, trace_name), Own, None) \
  X(void, TraceEndTALVENOR, (), (), Own, None) \
  X(void, Uniform1f, (GLint location, GLfloat x), (location, x), Own, None) \
  X(void, Uniform1fv, \
    (GLint location, GLsizei count, const GLfloat* v), \
    (location, count, v), Own, None) \
  X(void, Uniform1i, (GLint location, GLint x), (location, x), Own, None) \
  X(void, Uniform1iv, \
    (GLint location, GLsizei count, const GLint* v), \
    (location, count, v), Own, None) \
  X(void, Uniform2f, (GLint location, GLfloat x, GLfloat y), (location, x, y), Own, None) \
  X(void, Uniform2fv, \
    (GLint location, GLsizei count, const GLfloat* v), \
    (location, count, v), Own, None) \
  X(void, Uniform2i, (GLint location, GLint x, GLint y), (location, x, y), Own, None) \
  X(void, Uniform2iv, \
    (GLint location, GLsizei count, const GLint* v), \
    (location, count, v), Own, None) \
  X(void, Uniform3f, \
    (GLint location, GLfloat x, GLfloat y, GLfloat z), \
    (location, x, y, z), Own, None) \
  X(void, Uniform3fv, \
    (GLint location, GLsizei count, const GLfloat* v), \
    (location, count, v), Own, None) \
  X(void, Uniform3i, (GLint location, GLint x, GLint y, GLint z), (location, x, y, z), Own, None) \
  X(void, Uniform3iv, \
    (GLint location, GLsizei count, const GLint* v), \
    (location, count, v), Own, None) \
  X(void, Uniform4f, \
    (GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w), \
    (location, x, y, z, w), Own, None) \
  X(void, Uniform4fv, \
    (GLint location, GLsizei count, const GLfloat* v), \
    (location, count, v), Own, None) \
  X(void, Uniform4i, \
    (GLint location, GLint x, GLint y, GLint z, GLint w), \
    (location, x, y, z, w), Own, None) \
  X(void, Uniform4iv, \
    (GLint location, GLsizei count, const GLint* v), \
    (location, count, v), Own, None) \
  X(void, UniformMatrix2fv, \
    (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), \
    (location, count, transpose, value), Own, None) \
  X(void, UniformMatrix3fv, \
    (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), \
    (location, count, transpose, value), Own, None) \
  X(void, UniformMatrix4fv, \
    (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value), \
    (location, count, transpose, value), Own, None) \
  X(void, UnlockDiscardableTextureTALVENOR, \
    (GLuint texture_id), \
    (texture_id), Own, TextureBinding) \
  X(void, UnmapBufferSubDataTALVENOR, (const void* mem), (mem), Own, None) \
  X(GLboolean, UnmapBufferTALVENOR, (GLuint target), (target), Own, None) \
  X(void, UnmapTexSubImage2DTALVENOR, (const void* mem), (mem), Own, None) \
  X(void, UseProgram, (GLuint program), (program), Own, Program) \
  X(void, VerifySyncTokensTALVENOR, \
    (gpu::SyncToken** sync_tokens, int32_t count), \
    (sync_tokens, count), Own, None) \
  X(void, VertexAttrib1f, (GLuint indx, GLfloat x), (indx, x), Forward, Vertex) \
  X(void, VertexAttrib1fv, (GLuint indx, const GLfloat* values), (indx, values), Forward, Vertex) \
  X(void, VertexAttrib2f, (GLuint indx, GLfloat x, GLfloat y), (indx, x, y), Forward, Vertex) \
  X(void, VertexAttrib2fv, (GLuint indx, const GLfloat* values), (indx, values), Forward, Vertex) \
  X(void, VertexAttrib3f, \
    (GLuint indx, GLfloat x, GLfloat y, GLfloat z), \
    (indx, x, y, z), Forward, Vertex) \
  X(void, VertexAttrib3fv, (GLuint indx, const GLfloat* values), (indx, values), Forward, Vertex) \
  X(void, VertexAttrib4f, \
    (GLuint indx, GLfloat x, GLfloat y, GLfloat z, GLfloat w), \
    (indx, x, y, z, w), Forward, Vertex) \
  X(void, VertexAttrib4fv, (GLuint indx, const GLfloat* values), (indx, values), Forward, Vertex) \
  X(void, VertexAttribDivisorANGLE, \
    (GLuint index, GLuint divisor), \
    (index, divisor), Own, Vertex) \
  X(void, VertexAttribI4i, \
    (GLuint indx, GLint x, GLint y, GLint z, GLint w), \
    (indx, x, y, z, w), Forward, Vertex) \
  X(void, VertexAttribI4iv, (GLuint indx, const GLint* values), (indx, values), Forward, Vertex) \
  X(void, VertexAttribI4ui, \
    (GLuint indx, GLuint x, GLuint y, GLuint z, GLuint w), \
    (indx, x, y, z, w), Forward, Vertex) \
  X(void, VertexAttribI4uiv, \
    (GLuint indx, const GLuint* values), \
    (indx, values), Forward, Vertex) \
  X(void, VertexAttribIPointer, \
    (GLuint indx, GLint size, GLenum type, GLsizei stride, const void* ptr), \
    (indx, size, type, stride, ptr), Forward, Vertex) \
  X(void, VertexAttribPointer, \
    (GLuint indx, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* ptr), \
    (indx, size, type, normalized, stride, ptr), Forward, Vertex) \
  X(void, Viewport, \
    (GLint x, GLint y, GLsizei width, GLsizei height), \
    (x, y, width, height), Forward, View) \
  X(void, WaitGpuFenceTALVENOR, (GLuint gpu_fence_id), (gpu_fence_id), Own, None) \
  X(void, WaitSync, \
    (GLsync sync, GLbitfield flags, GLuint64 timeout), \
    (sync, flags, timeout), Forward, None) \
  X(void, WaitSyncTokenTALVENOR, (const gpu::SyncToken* sync_token), (sync_token), Own, None) \
  X(void, WindowRectanglesEXT, \
    (GLenum mode, GLsizei count, const GLint* box), \
    (mode, count, box), Own, View)
// clang-format on

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_GLES2_ENTRY_POINTS_H_
