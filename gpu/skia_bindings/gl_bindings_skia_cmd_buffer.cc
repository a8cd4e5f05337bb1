/*
 * Builds the table of GL functions that Skia calls, each entry forwarding to a method of the GL
 * client passed in. Bind wraps one method as a callable and decides, when the table is built,
 * whether the callable also notifies the context support before and after the call.
 * MakeGrGLInterfaceForCommandBuffer first fills the extension record, which already needs working
 * string and integer queries, then assigns the entries through the BIND macro, and last sets the
 * four that don't go through Bind: the string query and the three program-binary entries. The
 * callables hold plain pointers to the client and the support and keep neither alive.
 */
#include "gpu/skia_bindings/gl_bindings_skia_cmd_buffer.h"

#include <type_traits>

#include "platform/base/logging.h"
#include "platform/gpu/command_buffer/client/context_support.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"

namespace skia_bindings {
namespace {

using gpu::gles2::GLES2Interface;

// An entry calling `method` on `gl`, bracketed by `context_support`'s notifications when it
// hosts Skia contexts.
template <typename R, typename... Args>
GrGLFunction<R(Args...)> Bind(R (GLES2Interface::*method)(Args...), GLES2Interface* gl,
                              gpu::ContextSupport* context_support) {
  // The question is asked once per entry, while the table is built, so a context support that
  // changes its answer later does not change entries already made. The pointer is dereferenced
  // here, so it may not be null even when no notifications are wanted.
  if (!context_support->HasGrContextSupport()) {
    // The plain form captures only the client and the method, so a call costs one member-function
    // call and never touches the context support.
    return [gl, method](Args... args) -> R { return (gl->*method)(args...); };
  }
  // The arguments are taken by value with exactly the method's own parameter types, so one
  // template serves all the signatures and a call passes them on unchanged.
  return [gl, context_support, method](Args... args) -> R {
    // This must come before the GL call: the support has to learn that Skia is about to issue a
    // command while the client has not yet seen it.
    context_support->WillCallGLFromSkia();
    // A void result cannot be stored in a variable, so the two cases need separate bodies; the
    // condition is settled at compile time and only the matching body is instantiated.
    if constexpr (std::is_void_v<R>) {
      (gl->*method)(args...);
      context_support->DidCallGLFromSkia();
    } else {
      // The result is held in a local so that the closing notification can run between the command
      // and the return. Returning the call directly would leave no place for it.
      R result = (gl->*method)(args...);
      context_support->DidCallGLFromSkia();
      return result;
    }
  };
}

// Ends the process: the command buffer offers Skia no program binaries.
void RefuseProgramBinaries() {
  // The death tests match this wording, so a change here has to be made there too.
  LOG(FATAL) << "Skia shouldn't use program binaries over the command buffer";
}

}  // namespace

// The order inside matters in one place: the string query is defined before the extension record
// is read, and the same callable is stored in the table at the end, so both see the same version
// string.
sk_sp<GrGLInterface> MakeGrGLInterfaceForCommandBuffer(gpu::gles2::GLES2Interface* gl,
                                                       gpu::ContextSupport* context_support) {
  // The interface is reference counted and the returned pointer holds the reference made here; the
  // caller keeps the table alive by keeping that pointer.
  auto interface = sk_make_sp<GrGLInterface>();
  interface->fStandard = kGLES_GrGLStandard;

  // Never bracketed: Skia reads strings, it does not change state with them.
  GrGLFunction<const GLubyte*(GLenum)> get_string = [gl](GLenum name) {
    // The version comes from a constant with static storage, so the pointer handed out stays valid
    // and no command reaches the client. The cast is needed because GL strings are unsigned char
    // while the constant is char.
    if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>(kCommandBufferGLVersion);
    return gl->GetString(name);
  };
  // Skia validates the interface when a context is made over it; a failure here shows there.
  [[maybe_unused]] const bool extensions_read = interface->fExtensions.init(
      kGLES_GrGLStandard, get_string, Bind(&GLES2Interface::GetStringi, gl, context_support),
      Bind(&GLES2Interface::GetIntegerv, gl, context_support), nullptr, nullptr);

  // A reference, not a copy: the assignments below write straight into the interface that is
  // returned.
  GrGLInterface::Functions& functions = interface->fFunctions;
// The first name is Skia's field without its leading f and the second is the client's method,
// which often carries an extension suffix. For example, BIND(BeginQuery, BeginQueryEXT) sets
// functions.fBeginQuery to a callable over GLES2Interface::BeginQueryEXT.
#define BIND(entry, method) functions.f##entry = Bind(&GLES2Interface::method, gl, context_support)
  // There are 155 of these lines, and the unit test holds a table with one row for each as well as
  // the total, so adding or removing a line means changing both.
  BIND(ActiveTexture, ActiveTexture);
  BIND(AttachShader, AttachShader);
  BIND(BeginQuery, BeginQueryEXT);
  BIND(BindAttribLocation, BindAttribLocation);
  BIND(BindBuffer, BindBuffer);
  BIND(BindFragDataLocation, BindFragDataLocationEXT);
  BIND(BindFragDataLocationIndexed, BindFragDataLocationIndexedEXT);
  BIND(BindFramebuffer, BindFramebuffer);
  BIND(BindRenderbuffer, BindRenderbuffer);
  BIND(BindSampler, BindSampler);
  BIND(BindTexture, BindTexture);
  BIND(BindVertexArray, BindVertexArrayOES);
  BIND(BlendBarrier, BlendBarrierKHR);
  BIND(BlendColor, BlendColor);
  BIND(BlendEquation, BlendEquation);
  BIND(BlendFunc, BlendFunc);
  BIND(BlitFramebuffer, BlitFramebufferTALVENOR);
  BIND(BufferData, BufferData);
  BIND(BufferSubData, BufferSubData);
  BIND(CheckFramebufferStatus, CheckFramebufferStatus);
  BIND(Clear, Clear);
  BIND(ClearColor, ClearColor);
  BIND(ClearStencil, ClearStencil);
  BIND(ColorMask, ColorMask);
  BIND(CompileShader, CompileShader);
  BIND(CompressedTexImage2D, CompressedTexImage2D);
  BIND(CompressedTexSubImage2D, CompressedTexSubImage2D);
  BIND(CopyTexSubImage2D, CopyTexSubImage2D);
  BIND(CreateProgram, CreateProgram);
  BIND(CreateShader, CreateShader);
  BIND(CullFace, CullFace);
  BIND(DeleteBuffers, DeleteBuffers);
  BIND(DeleteFramebuffers, DeleteFramebuffers);
  BIND(DeleteProgram, DeleteProgram);
  BIND(DeleteQueries, DeleteQueriesEXT);
  BIND(DeleteRenderbuffers, DeleteRenderbuffers);
  BIND(DeleteSamplers, DeleteSamplers);
  BIND(DeleteShader, DeleteShader);
  BIND(DeleteTextures, DeleteTextures);
  BIND(DeleteVertexArrays, DeleteVertexArraysOES);
  BIND(DepthMask, DepthMask);
  BIND(Disable, Disable);
  BIND(DisableVertexAttribArray, DisableVertexAttribArray);
  BIND(DrawArrays, DrawArrays);
  BIND(DrawArraysInstanced, DrawArraysInstancedANGLE);
  BIND(DrawBuffers, DrawBuffersEXT);
  BIND(DrawElements, DrawElements);
  BIND(DrawElementsInstanced, DrawElementsInstancedANGLE);
  BIND(DrawRangeElements, DrawRangeElements);
  BIND(Enable, Enable);
  BIND(EnableVertexAttribArray, EnableVertexAttribArray);
  BIND(EndQuery, EndQueryEXT);
  BIND(Finish, Finish);
  BIND(Flush, Flush);
  BIND(FlushMappedBufferRange, FlushMappedBufferRange);
  BIND(FramebufferRenderbuffer, FramebufferRenderbuffer);
  BIND(FramebufferTexture2D, FramebufferTexture2D);
  BIND(FramebufferTexture2DMultisample, FramebufferTexture2DMultisampleEXT);
  BIND(FrontFace, FrontFace);
  BIND(GenBuffers, GenBuffers);
  BIND(GenFramebuffers, GenFramebuffers);
  BIND(GenerateMipmap, GenerateMipmap);
  BIND(GenQueries, GenQueriesEXT);
  BIND(GenRenderbuffers, GenRenderbuffers);
  BIND(GenSamplers, GenSamplers);
  BIND(GenTextures, GenTextures);
  BIND(GenVertexArrays, GenVertexArraysOES);
  BIND(GetBufferParameteriv, GetBufferParameteriv);
  BIND(GetError, GetError);
  BIND(GetFramebufferAttachmentParameteriv, GetFramebufferAttachmentParameteriv);
  // This and GetStringi are bound a second time here; the callables given to the extension record
  // above were separate ones used for that reading.
  BIND(GetIntegerv, GetIntegerv);
  BIND(GetProgramInfoLog, GetProgramInfoLog);
  BIND(GetProgramiv, GetProgramiv);
  BIND(GetQueryObjectuiv, GetQueryObjectuivEXT);
  BIND(GetQueryiv, GetQueryivEXT);
  BIND(GetRenderbufferParameteriv, GetRenderbufferParameteriv);
  BIND(GetShaderInfoLog, GetShaderInfoLog);
  BIND(GetShaderiv, GetShaderiv);
  BIND(GetShaderPrecisionFormat, GetShaderPrecisionFormat);
  BIND(GetStringi, GetStringi);
  BIND(GetUniformLocation, GetUniformLocation);
  BIND(InsertEventMarker, InsertEventMarkerEXT);
  BIND(InvalidateFramebuffer, InvalidateFramebuffer);
  BIND(InvalidateSubFramebuffer, InvalidateSubFramebuffer);
  BIND(IsTexture, IsTexture);
  BIND(LineWidth, LineWidth);
  BIND(LinkProgram, LinkProgram);
  BIND(MapBufferRange, MapBufferRange);
  BIND(MapBufferSubData, MapBufferSubDataTALVENOR);
  BIND(MapTexSubImage2D, MapTexSubImage2DTALVENOR);
  BIND(PixelStorei, PixelStorei);
  BIND(PopGroupMarker, PopGroupMarkerEXT);
  BIND(PushGroupMarker, PushGroupMarkerEXT);
  BIND(ReadBuffer, ReadBuffer);
  BIND(ReadPixels, ReadPixels);
  BIND(RenderbufferStorage, RenderbufferStorage);
  // Skia has two multisample storage entries and they go to different commands: the ES2EXT one to
  // the EXT method, the plain one below to the TALVENOR method. Take care not to swap them.
  BIND(RenderbufferStorageMultisampleES2EXT, RenderbufferStorageMultisampleEXT);
  BIND(RenderbufferStorageMultisample, RenderbufferStorageMultisampleTALVENOR);
  BIND(BindUniformLocation, BindUniformLocationTALVENOR);
  BIND(SamplerParameteri, SamplerParameteri);
  BIND(SamplerParameteriv, SamplerParameteriv);
  BIND(Scissor, Scissor);
  BIND(ShaderSource, ShaderSource);
  BIND(StencilFunc, StencilFunc);
  BIND(StencilFuncSeparate, StencilFuncSeparate);
  BIND(StencilMask, StencilMask);
  BIND(StencilMaskSeparate, StencilMaskSeparate);
  BIND(StencilOp, StencilOp);
  BIND(StencilOpSeparate, StencilOpSeparate);
  BIND(TexImage2D, TexImage2D);
  BIND(TexParameterf, TexParameterf);
  BIND(TexParameterfv, TexParameterfv);
  BIND(TexParameteri, TexParameteri);
  BIND(TexParameteriv, TexParameteriv);
  BIND(TexSubImage2D, TexSubImage2D);
  BIND(TexStorage2D, TexStorage2DEXT);
  BIND(DiscardFramebuffer, DiscardFramebufferEXT);
  BIND(Uniform1f, Uniform1f);
  BIND(Uniform1i, Uniform1i);
  BIND(Uniform1fv, Uniform1fv);
  BIND(Uniform1iv, Uniform1iv);
  BIND(Uniform2f, Uniform2f);
  BIND(Uniform2i, Uniform2i);
  BIND(Uniform2fv, Uniform2fv);
  BIND(Uniform2iv, Uniform2iv);
  BIND(Uniform3f, Uniform3f);
  BIND(Uniform3i, Uniform3i);
  BIND(Uniform3fv, Uniform3fv);
  BIND(Uniform3iv, Uniform3iv);
  BIND(Uniform4f, Uniform4f);
  BIND(Uniform4i, Uniform4i);
  BIND(Uniform4fv, Uniform4fv);
  BIND(Uniform4iv, Uniform4iv);
  BIND(UniformMatrix2fv, UniformMatrix2fv);
  BIND(UniformMatrix3fv, UniformMatrix3fv);
  BIND(UniformMatrix4fv, UniformMatrix4fv);
  BIND(UnmapBufferSubData, UnmapBufferSubDataTALVENOR);
  BIND(UnmapTexSubImage2D, UnmapTexSubImage2DTALVENOR);
  BIND(UseProgram, UseProgram);
  BIND(VertexAttrib1f, VertexAttrib1f);
  BIND(VertexAttrib2fv, VertexAttrib2fv);
  BIND(VertexAttrib3fv, VertexAttrib3fv);
  BIND(VertexAttrib4fv, VertexAttrib4fv);
  BIND(VertexAttribDivisor, VertexAttribDivisorANGLE);
  BIND(VertexAttribIPointer, VertexAttribIPointer);
  BIND(VertexAttribPointer, VertexAttribPointer);
  BIND(Viewport, Viewport);
  BIND(CoverageModulation, CoverageModulationTALVENOR);
  BIND(FenceSync, FenceSync);
  BIND(IsSync, IsSync);
  BIND(ClientWaitSync, ClientWaitSync);
  BIND(WaitSync, WaitSync);
  BIND(DeleteSync, DeleteSync);
  BIND(GetInternalformativ, GetInternalformativ);
  BIND(WindowRectangles, WindowRectanglesEXT);
#undef BIND

  // Assigned directly instead of through BIND, because BIND would forward GL_VERSION to the client
  // and add the notifications.
  functions.fGetString = get_string;
  // These three entries are filled, not left empty, so that a call stops with a clear message.
  // They ignore their arguments and never reach the client.
  functions.fGetProgramBinary = [](GLuint, GLsizei, GLsizei*, GLenum*, void*) {
    RefuseProgramBinaries();
  };
  functions.fProgramBinary = [](GLuint, GLenum, const void*, GLsizei) { RefuseProgramBinaries(); };
  functions.fProgramParameteri = [](GLuint, GLenum, GLint) { RefuseProgramBinaries(); };
  // Entries not assigned above stay empty, among them the indirect draws and the native fence
  // functions, which the unit test checks.
  return interface;
}

}  // namespace skia_bindings
