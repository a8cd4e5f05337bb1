/*
 * Checks the GL function table made for Skia against a recording GL client. BoundEntries lists
 * each forwarded entry beside the name of the command it must reach, and the first two tests walk
 * that list: one without Skia support, looking at which command arrives, and one with it, looking
 * at when the notifications fire. The remaining tests cover what the list leaves out: the version
 * string answered locally, the entries that stay empty, and the program-binary entries that end
 * the process. Each test builds its own client, support and interface, in that order, since the
 * later ones point at the earlier.
 */
#include "gpu/skia_bindings/gl_bindings_skia_cmd_buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "testing/gpu/test_context_support.h"
#include "testing/gpu/test_gles2_interface.h"

namespace skia_bindings {
namespace {

// Zeroed memory that every pointer argument of a table call points at.
alignas(16) unsigned char g_scratch[4096];

// Makes one argument from its type alone, which lets Invoke call an entry of any signature without
// a handwritten argument list.
template <typename T>
T Arg() {
  // The branch is chosen at compile time, so the cast is never instantiated for numbers.
  if constexpr (std::is_pointer_v<T>) {
    // A real address is given instead of null so that a command that reads or writes through the
    // pointer has memory behind it. All pointer arguments share the one buffer, and nothing clears
    // it between calls.
    return reinterpret_cast<T>(g_scratch);
  } else {
    // Value initialization gives zero for the integer, enum and float types of GL.
    return T{};
  }
}

// Calls `entry` with zero arguments and pointers to zeroed memory.
template <typename R, typename... Args>
void Invoke(const GrGLFunction<R(Args...)>& entry) {
  // The parameter types are deduced from the entry and expanded to one argument each, so an entry
  // with four integer parameters, such as the viewport's, is called with 0, 0, 0, 0. Any result is
  // dropped.
  entry(Arg<Args>()...);
}

// One row of the table. GL entries have many different signatures and could not share a vector
// directly, so each row hides its entry behind two functions of one common type.
struct Entry {
  // The name as the recording client reports it, suffix included; it is compared with the recorded
  // calls and also labels failures.
  const char* command;
  // Takes the function table as a parameter and captures nothing, so the same rows serve the
  // interface of whichever test is running.
  std::function<bool(const GrGLInterface::Functions&)> filled;
  // Calls the entry with the made-up arguments; check that it is filled first.
  std::function<void(const GrGLInterface::Functions&)> call;
};

// Skia's entry and the GL client's command it must reach.
#define ENTRY(entry, command)                                                    \
  Entry {                                                                        \
    command, [](const GrGLInterface::Functions& f) { return bool(f.f##entry); }, \
        [](const GrGLInterface::Functions& f) { Invoke(f.f##entry); }            \
  }

// The rows are written by hand, apart from the bindings, so that an entry wired to the wrong
// command shows up as a mismatch. A new binding needs a row here and a new total in the tests
// below.
const std::vector<Entry>& BoundEntries() {
  // Built on the first call and shared by the tests after that; the rows hold no state of their
  // own.
  static const std::vector<Entry> entries = {
      ENTRY(ActiveTexture, "ActiveTexture"),
      ENTRY(AttachShader, "AttachShader"),
      ENTRY(BeginQuery, "BeginQueryEXT"),
      ENTRY(BindAttribLocation, "BindAttribLocation"),
      ENTRY(BindBuffer, "BindBuffer"),
      ENTRY(BindFragDataLocation, "BindFragDataLocationEXT"),
      ENTRY(BindFragDataLocationIndexed, "BindFragDataLocationIndexedEXT"),
      ENTRY(BindFramebuffer, "BindFramebuffer"),
      ENTRY(BindRenderbuffer, "BindRenderbuffer"),
      ENTRY(BindSampler, "BindSampler"),
      ENTRY(BindTexture, "BindTexture"),
      ENTRY(BindVertexArray, "BindVertexArrayOES"),
      ENTRY(BlendBarrier, "BlendBarrierKHR"),
      ENTRY(BlendColor, "BlendColor"),
      ENTRY(BlendEquation, "BlendEquation"),
      ENTRY(BlendFunc, "BlendFunc"),
      ENTRY(BlitFramebuffer, "BlitFramebufferTALVENOR"),
      ENTRY(BufferData, "BufferData"),
      ENTRY(BufferSubData, "BufferSubData"),
      ENTRY(CheckFramebufferStatus, "CheckFramebufferStatus"),
      ENTRY(Clear, "Clear"),
      ENTRY(ClearColor, "ClearColor"),
      ENTRY(ClearStencil, "ClearStencil"),
      ENTRY(ColorMask, "ColorMask"),
      ENTRY(CompileShader, "CompileShader"),
      ENTRY(CompressedTexImage2D, "CompressedTexImage2D"),
      ENTRY(CompressedTexSubImage2D, "CompressedTexSubImage2D"),
      ENTRY(CopyTexSubImage2D, "CopyTexSubImage2D"),
      ENTRY(CreateProgram, "CreateProgram"),
      ENTRY(CreateShader, "CreateShader"),
      ENTRY(CullFace, "CullFace"),
      ENTRY(DeleteBuffers, "DeleteBuffers"),
      ENTRY(DeleteFramebuffers, "DeleteFramebuffers"),
      ENTRY(DeleteProgram, "DeleteProgram"),
      ENTRY(DeleteQueries, "DeleteQueriesEXT"),
      ENTRY(DeleteRenderbuffers, "DeleteRenderbuffers"),
      ENTRY(DeleteSamplers, "DeleteSamplers"),
      ENTRY(DeleteShader, "DeleteShader"),
      ENTRY(DeleteTextures, "DeleteTextures"),
      ENTRY(DeleteVertexArrays, "DeleteVertexArraysOES"),
      ENTRY(DepthMask, "DepthMask"),
      ENTRY(Disable, "Disable"),
      ENTRY(DisableVertexAttribArray, "DisableVertexAttribArray"),
      ENTRY(DrawArrays, "DrawArrays"),
      ENTRY(DrawArraysInstanced, "DrawArraysInstancedANGLE"),
      ENTRY(DrawBuffers, "DrawBuffersEXT"),
      ENTRY(DrawElements, "DrawElements"),
      ENTRY(DrawElementsInstanced, "DrawElementsInstancedANGLE"),
      ENTRY(DrawRangeElements, "DrawRangeElements"),
      ENTRY(Enable, "Enable"),
      ENTRY(EnableVertexAttribArray, "EnableVertexAttribArray"),
      ENTRY(EndQuery, "EndQueryEXT"),
      ENTRY(Finish, "Finish"),
      ENTRY(Flush, "Flush"),
      ENTRY(FlushMappedBufferRange, "FlushMappedBufferRange"),
      ENTRY(FramebufferRenderbuffer, "FramebufferRenderbuffer"),
      ENTRY(FramebufferTexture2D, "FramebufferTexture2D"),
      ENTRY(FramebufferTexture2DMultisample, "FramebufferTexture2DMultisampleEXT"),
      ENTRY(FrontFace, "FrontFace"),
      ENTRY(GenBuffers, "GenBuffers"),
      ENTRY(GenFramebuffers, "GenFramebuffers"),
      ENTRY(GenerateMipmap, "GenerateMipmap"),
      ENTRY(GenQueries, "GenQueriesEXT"),
      ENTRY(GenRenderbuffers, "GenRenderbuffers"),
      ENTRY(GenSamplers, "GenSamplers"),
      ENTRY(GenTextures, "GenTextures"),
      ENTRY(GenVertexArrays, "GenVertexArraysOES"),
      ENTRY(GetBufferParameteriv, "GetBufferParameteriv"),
      ENTRY(GetError, "GetError"),
      ENTRY(GetFramebufferAttachmentParameteriv, "GetFramebufferAttachmentParameteriv"),
      ENTRY(GetIntegerv, "GetIntegerv"),
      ENTRY(GetProgramInfoLog, "GetProgramInfoLog"),
      ENTRY(GetProgramiv, "GetProgramiv"),
      ENTRY(GetQueryObjectuiv, "GetQueryObjectuivEXT"),
      ENTRY(GetQueryiv, "GetQueryivEXT"),
      ENTRY(GetRenderbufferParameteriv, "GetRenderbufferParameteriv"),
      ENTRY(GetShaderInfoLog, "GetShaderInfoLog"),
      ENTRY(GetShaderiv, "GetShaderiv"),
      ENTRY(GetShaderPrecisionFormat, "GetShaderPrecisionFormat"),
      ENTRY(GetStringi, "GetStringi"),
      ENTRY(GetUniformLocation, "GetUniformLocation"),
      ENTRY(InsertEventMarker, "InsertEventMarkerEXT"),
      ENTRY(InvalidateFramebuffer, "InvalidateFramebuffer"),
      ENTRY(InvalidateSubFramebuffer, "InvalidateSubFramebuffer"),
      ENTRY(IsTexture, "IsTexture"),
      ENTRY(LineWidth, "LineWidth"),
      ENTRY(LinkProgram, "LinkProgram"),
      ENTRY(MapBufferRange, "MapBufferRange"),
      ENTRY(MapBufferSubData, "MapBufferSubDataTALVENOR"),
      ENTRY(MapTexSubImage2D, "MapTexSubImage2DTALVENOR"),
      ENTRY(PixelStorei, "PixelStorei"),
      ENTRY(PopGroupMarker, "PopGroupMarkerEXT"),
      ENTRY(PushGroupMarker, "PushGroupMarkerEXT"),
      ENTRY(ReadBuffer, "ReadBuffer"),
      ENTRY(ReadPixels, "ReadPixels"),
      ENTRY(RenderbufferStorage, "RenderbufferStorage"),
      ENTRY(RenderbufferStorageMultisampleES2EXT, "RenderbufferStorageMultisampleEXT"),
      ENTRY(RenderbufferStorageMultisample, "RenderbufferStorageMultisampleTALVENOR"),
      ENTRY(BindUniformLocation, "BindUniformLocationTALVENOR"),
      ENTRY(SamplerParameteri, "SamplerParameteri"),
      ENTRY(SamplerParameteriv, "SamplerParameteriv"),
      ENTRY(Scissor, "Scissor"),
      ENTRY(ShaderSource, "ShaderSource"),
      ENTRY(StencilFunc, "StencilFunc"),
      ENTRY(StencilFuncSeparate, "StencilFuncSeparate"),
      ENTRY(StencilMask, "StencilMask"),
      ENTRY(StencilMaskSeparate, "StencilMaskSeparate"),
      ENTRY(StencilOp, "StencilOp"),
      ENTRY(StencilOpSeparate, "StencilOpSeparate"),
      ENTRY(TexImage2D, "TexImage2D"),
      ENTRY(TexParameterf, "TexParameterf"),
      ENTRY(TexParameterfv, "TexParameterfv"),
      ENTRY(TexParameteri, "TexParameteri"),
      ENTRY(TexParameteriv, "TexParameteriv"),
      ENTRY(TexSubImage2D, "TexSubImage2D"),
      ENTRY(TexStorage2D, "TexStorage2DEXT"),
      ENTRY(DiscardFramebuffer, "DiscardFramebufferEXT"),
      ENTRY(Uniform1f, "Uniform1f"),
      ENTRY(Uniform1i, "Uniform1i"),
      ENTRY(Uniform1fv, "Uniform1fv"),
      ENTRY(Uniform1iv, "Uniform1iv"),
      ENTRY(Uniform2f, "Uniform2f"),
      ENTRY(Uniform2i, "Uniform2i"),
      ENTRY(Uniform2fv, "Uniform2fv"),
      ENTRY(Uniform2iv, "Uniform2iv"),
      ENTRY(Uniform3f, "Uniform3f"),
      ENTRY(Uniform3i, "Uniform3i"),
      ENTRY(Uniform3fv, "Uniform3fv"),
      ENTRY(Uniform3iv, "Uniform3iv"),
      ENTRY(Uniform4f, "Uniform4f"),
      ENTRY(Uniform4i, "Uniform4i"),
      ENTRY(Uniform4fv, "Uniform4fv"),
      ENTRY(Uniform4iv, "Uniform4iv"),
      ENTRY(UniformMatrix2fv, "UniformMatrix2fv"),
      ENTRY(UniformMatrix3fv, "UniformMatrix3fv"),
      ENTRY(UniformMatrix4fv, "UniformMatrix4fv"),
      ENTRY(UnmapBufferSubData, "UnmapBufferSubDataTALVENOR"),
      ENTRY(UnmapTexSubImage2D, "UnmapTexSubImage2DTALVENOR"),
      ENTRY(UseProgram, "UseProgram"),
      ENTRY(VertexAttrib1f, "VertexAttrib1f"),
      ENTRY(VertexAttrib2fv, "VertexAttrib2fv"),
      ENTRY(VertexAttrib3fv, "VertexAttrib3fv"),
      ENTRY(VertexAttrib4fv, "VertexAttrib4fv"),
      ENTRY(VertexAttribDivisor, "VertexAttribDivisorANGLE"),
      ENTRY(VertexAttribIPointer, "VertexAttribIPointer"),
      ENTRY(VertexAttribPointer, "VertexAttribPointer"),
      ENTRY(Viewport, "Viewport"),
      ENTRY(CoverageModulation, "CoverageModulationTALVENOR"),
      ENTRY(FenceSync, "FenceSync"),
      ENTRY(IsSync, "IsSync"),
      ENTRY(ClientWaitSync, "ClientWaitSync"),
      ENTRY(WaitSync, "WaitSync"),
      ENTRY(DeleteSync, "DeleteSync"),
      ENTRY(GetInternalformativ, "GetInternalformativ"),
      ENTRY(WindowRectangles, "WindowRectanglesEXT"),
  };
  return entries;
}

// A context support that notes, for each Skia notification, how many commands the GL client
// had seen.
class SkiaContextSupport : public loom::TestContextSupport {
 public:
  // The client is observed, not owned, and must outlive this object; the tests declare it first
  // for that reason.
  SkiaContextSupport(const loom::TestGLES2Interface* gl, bool hosts_skia)
      : gl_(gl), hosts_skia_(hosts_skia) {}

  // This answer decides which form of callable each entry gets, and it is read while the interface
  // is being built, so it is fixed at construction.
  bool HasGrContextSupport() const override { return hosts_skia_; }
  // Storing the number of commands seen so far, not a mere flag, shows on which side of the
  // command the notification came.
  void WillCallGLFromSkia() override { will_.push_back(gl_->calls().size()); }
  // After a correctly bracketed command this is one more than the number noted by the opening
  // notification.
  void DidCallGLFromSkia() override { did_.push_back(gl_->calls().size()); }

  const loom::TestGLES2Interface* gl_;
  const bool hosts_skia_;
  // Public so that tests can read these and clear them between entries.
  std::vector<size_t> will_;
  std::vector<size_t> did_;
};

// Without Skia support the plain callables are used, so each entry must produce exactly its own
// command and no notification.
TEST(GLBindingsSkiaCmdBufferTest, EveryEntryReachesItsCommandOnceAndUnbracketedWithoutSkiaSupport) {
  loom::TestGLES2Interface gl;
  SkiaContextSupport support(&gl, /*hosts_skia=*/false);
  sk_sp<GrGLInterface> interface = MakeGrGLInterfaceForCommandBuffer(&gl, &support);
  EXPECT_EQ(interface->fStandard, kGLES_GrGLStandard);
  // Guards the table's size before it is walked, as a lost row would otherwise just mean one entry
  // fewer checked.
  ASSERT_EQ(BoundEntries().size(), 155u);
  for (const Entry& entry : BoundEntries()) {
    // Adds the command's name to any failure inside the loop, where the line number alone would
    // not tell which row failed.
    SCOPED_TRACE(entry.command);
    // Asserted, not expected, because the next steps call the entry and an empty one cannot be
    // called.
    ASSERT_TRUE(entry.filled(interface->fFunctions));
    // Drops what earlier rows and the building of the interface recorded, so the list compared
    // below belongs to this entry alone.
    gl.ClearCalls();
    entry.call(interface->fFunctions);
    // Comparing with a list of one name catches a wrong command, a missing one and a repeated one
    // together.
    EXPECT_EQ(gl.CallNames(), std::vector<std::string>{entry.command});
  }
  // The notes were never cleared, so this covers the building of the interface as well as the
  // calls in the loop.
  EXPECT_TRUE(support.will_.empty() && support.did_.empty());
}

// Only the timing of the notifications is checked here; that each entry reaches the right command
// is left to the test above.
TEST(GLBindingsSkiaCmdBufferTest, WithSkiaSupportEachEntryIsBracketedOnce) {
  loom::TestGLES2Interface gl;
  SkiaContextSupport support(&gl, /*hosts_skia=*/true);
  sk_sp<GrGLInterface> interface = MakeGrGLInterfaceForCommandBuffer(&gl, &support);
  for (const Entry& entry : BoundEntries()) {
    SCOPED_TRACE(entry.command);
    // Reading the extensions while the interface is built may already have caused notifications,
    // and the previous row certainly did, so both lists start empty for each entry.
    support.will_.clear();
    support.did_.clear();
    // The client's record is not cleared in this test, so the expected counts are relative. If it
    // had seen 1 command before the call, the opening note must be 1 and the closing note 2.
    const size_t before = gl.calls().size();
    entry.call(interface->fFunctions);
    // A list of exactly one value also fails if the notification fired twice.
    EXPECT_EQ(support.will_, std::vector<size_t>{before});
    EXPECT_EQ(support.did_, std::vector<size_t>{before + 1});
  }
  // The string query is never bracketed.
  support.will_.clear();
  // GL_RENDERER is used because it is passed on to the client, unlike GL_VERSION, so this shows
  // that even a forwarded string query sends no notification.
  interface->fFunctions.fGetString(GL_RENDERER);
  EXPECT_TRUE(support.will_.empty());
}

// Two string queries are told apart by their effect on the client: the version leaves no trace
// there, while another name arrives with its argument unchanged.
TEST(GLBindingsSkiaCmdBufferTest, VersionIsAnsweredHereAndOtherStringsReachTheCommandBuffer) {
  loom::TestGLES2Interface gl;
  loom::TestContextSupport support;
  sk_sp<GrGLInterface> interface = MakeGrGLInterfaceForCommandBuffer(&gl, &support);
  // The extension record asked for the version here, and for the extensions string below.
  EXPECT_TRUE(gl.CallsNamed("GetString").size() == 1 &&
              gl.CallsNamed("GetString")[0].args == std::vector<double>{GL_EXTENSIONS});
  // Removes the extensions query made during building, so that the checks below see only what the
  // test itself asks for.
  gl.ClearCalls();
  // The text is spelled out instead of taken from the header's constant, so a change to that
  // constant fails here.
  EXPECT_STREQ(reinterpret_cast<const char*>(interface->fFunctions.fGetString(GL_VERSION)),
               "OpenGL ES 2.0 Talvenor");
  EXPECT_TRUE(gl.calls().empty());
  interface->fFunctions.fGetString(GL_RENDERER);
  // Asserted because the next line reads the first recorded call, which must exist.
  ASSERT_EQ(gl.CallNames(), std::vector<std::string>{"GetString"});
  // The client records arguments as doubles, so the enum is compared in that form.
  EXPECT_EQ(gl.calls()[0].args, std::vector<double>{GL_RENDERER});
}

// Skia can treat an empty entry as a missing feature, so these have to stay unset instead of
// pointing at something that fails when called.
TEST(GLBindingsSkiaCmdBufferTest, EntriesOnlyANativeDriverOffersStayEmpty) {
  loom::TestGLES2Interface gl;
  loom::TestContextSupport support;
  sk_sp<GrGLInterface> interface = MakeGrGLInterfaceForCommandBuffer(&gl, &support);
  const GrGLInterface::Functions& f = interface->fFunctions;
  // The entries are joined with or, so a single filled one is enough to fail the check.
  EXPECT_FALSE(f.fDrawArraysIndirect || f.fDrawElementsIndirect || f.fMultiDrawArraysIndirect ||
               f.fMultiDrawElementsIndirect || f.fSetFence || f.fTestFence || f.fFinishFence);
  // The bound entries, the string query and the three program-binary entries.
  EXPECT_EQ(interface->filledEntryCount(), 155 + 1 + 3);
}

// GoogleTest runs suites whose names end in DeathTest before the others, which is why this test
// has a suite name of its own.
TEST(GLBindingsSkiaCmdBufferDeathTest, ProgramBinariesEndTheProcess) {
  loom::TestGLES2Interface gl;
  loom::TestContextSupport support;
  sk_sp<GrGLInterface> interface = MakeGrGLInterfaceForCommandBuffer(&gl, &support);
  // Used as a regular expression searched for in the dying process's error output; it must stay in
  // step with the text logged by the bindings.
  const char kMessage[] = "Skia shouldn't use program binaries over the command buffer";
  // Each death check runs its statement in a child process, so this one survives and can go on to
  // the next two entries. Zeros and nulls will do as arguments because the entries ignore them.
  EXPECT_DEATH(interface->fFunctions.fGetProgramBinary(0, 0, nullptr, nullptr, nullptr), kMessage);
  EXPECT_DEATH(interface->fFunctions.fProgramBinary(0, 0, nullptr, 0), kMessage);
  EXPECT_DEATH(interface->fFunctions.fProgramParameteri(0, 0, 0), kMessage);
}

}  // namespace
}  // namespace skia_bindings
