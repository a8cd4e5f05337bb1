/*
 * Checks that direct GL calls mark exactly the expected part of Skia's cached state stale, and
 * that calls made through Skia's function table, or with no Skia context attached, mark nothing.
 * The fixture stacks a GL client and a Skia context on an in-process command buffer. Most tests
 * read the context's reset count, act, and compare the count again. A table of calls and expected
 * bits drives the main test; its rows share one client and run in order, so GL state set by one
 * row is still there for the next.
 */
#include "gpu/skia_bindings/gles2_implementation_with_skia_reset.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gpu/skia_bindings/gl_bindings_skia_cmd_buffer.h"
#include "gpu/skia_bindings/grcontext_for_gles2_interface.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/gpu/ipc/in_process_command_buffer.h"
#include "platform/gpu/shared_memory_limits.h"
#include "testing/gl/gl_test_drawing.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gpu/test_gpu_thread.h"

namespace skia_bindings {
namespace {

// A real GL client with a Skia context attached, on an in-process command buffer.
class GLES2ImplementationWithSkiaResetTest : public testing::Test {
 protected:
  // Builds the stack from the bottom up, handing each layer raw pointers to the ones it uses. A
  // failed ASSERT returns from here at once and skips the test body, but TearDown still runs, with
  // the members not yet reached left null.
  void SetUp() override {
    command_buffer_ = std::make_unique<gpu::InProcessCommandBuffer>(gpu_thread_.executor(), "test");
    ASSERT_EQ(command_buffer_->Initialize(nullptr, true, gpu::kNullSurfaceHandle,
                                          gpu::ContextCreationAttribs(), nullptr, nullptr, nullptr,
                                          base::ThreadTaskRunnerHandle::Get(), nullptr, nullptr,
                                          nullptr, nullptr),
              gpu::ContextResult::kSuccess);
    helper_ = std::make_unique<gpu::gles2::GLES2CmdHelper>(command_buffer_.get());
    ASSERT_EQ(helper_->Initialize(64 * 1024), gpu::ContextResult::kSuccess);
    transfer_buffer_ = std::make_unique<gpu::TransferBuffer>(helper_.get());
    gl_ = std::make_unique<GLES2ImplementationWithSkiaReset>(
        helper_.get(), nullptr, transfer_buffer_.get(), false, true, false, command_buffer_.get());
    ASSERT_EQ(gl_->Initialize(gpu::SharedMemoryLimits()), gpu::ContextResult::kSuccess);
    // Made before the Skia context exists, so the client has nothing attached and these calls
    // reset nothing.
    framebuffer_ = loom::MakeTextureFramebuffer(gl_.get(), 2, 2, &texture_);
    // The client is passed twice because it serves both as the GL interface and as the context
    // support that the Skia context is attached to.
    skia_ = std::make_unique<GrContextForGLES2Interface>(gl_.get(), gl_.get(), gpu::Capabilities(),
                                                         1 << 20, 1 << 20, false);
    // The tests dereference gr() without checking it, so a context that could not be made has to
    // stop the test here.
    ASSERT_NE(gr(), nullptr);
  }

  // Takes the stack down in the reverse of the order SetUp built it, since the upper layers hold
  // raw pointers to the lower ones. The Skia context goes first, while the client it calls into is
  // still alive.
  void TearDown() override {
    skia_.reset();
    // The client is null if SetUp stopped before creating it, and then there are no GL objects to
    // delete.
    if (gl_) {
      // This deletion normally triggers a render target reset, even though skia_ is already gone.
      // It relies on the Skia context having detached itself from the client when it was
      // destroyed.
      gl_->DeleteFramebuffers(1, &framebuffer_);
      gl_->DeleteTextures(1, &texture_);
    }
    gl_.reset();
    transfer_buffer_.reset();
    helper_.reset();
    command_buffer_.reset();
    // If there is a shared GL context, it is left current when the test ends, whichever context
    // the steps above had current.
    if (gl::SharedGLContext* shared = gl::SharedGLContext::Get()) {
      ASSERT_TRUE(shared->MakeCurrent());
    }
  }

  // Borrowed from skia_, which must not be null: after skia_.reset() this would dereference a null
  // pointer.
  GrDirectContext* gr() const { return skia_->gr_context(); }

  // Members are destroyed in reverse order of declaration, so the task environment and the GPU
  // thread outlive the command buffer that uses them. The environment must also exist before SetUp
  // asks for this thread's task runner.
  base::test::TaskEnvironment task_environment_;
  loom::TestGpuThread gpu_thread_;
  std::unique_ptr<gpu::InProcessCommandBuffer> command_buffer_;
  std::unique_ptr<gpu::gles2::GLES2CmdHelper> helper_;
  std::unique_ptr<gpu::TransferBuffer> transfer_buffer_;
  std::unique_ptr<GLES2ImplementationWithSkiaReset> gl_;
  std::unique_ptr<GrContextForGLES2Interface> skia_;
  GLuint framebuffer_ = 0;
  GLuint texture_ = 0;
};

// One GL call and the exact mask it must reset. The call takes the base interface, so it reaches
// the client's overrides by virtual dispatch, and it receives the fixture's framebuffer and
// texture for rows that need real object names.
struct ResetCase {
  const char* name;
  std::function<void(gpu::gles2::GLES2Interface*, GLuint framebuffer, GLuint texture)> call;
  // 0: no reset.
  uint32_t state;
};

constexpr uint32_t kRenderTarget = kRenderTarget_GrGLBackendState;
constexpr uint32_t kTexture = kTextureBinding_GrGLBackendState;
constexpr uint32_t kView = kView_GrGLBackendState;
constexpr uint32_t kBlend = kBlend_GrGLBackendState;
constexpr uint32_t kMSAA = kMSAAEnable_GrGLBackendState;
constexpr uint32_t kVertex = kVertex_GrGLBackendState;
constexpr uint32_t kStencil = kStencil_GrGLBackendState;
constexpr uint32_t kPixelStore = kPixelStore_GrGLBackendState;
constexpr uint32_t kProgram = kProgram_GrGLBackendState;
constexpr uint32_t kMisc = kMisc_GrGLBackendState;

// Four elements each, because the widest vector calls in the table, such as VertexAttrib4fv and
// VertexAttribI4iv, read four values.
const GLfloat kFloats[4] = {};
const GLint kInts[4] = {};
const GLuint kUints[4] = {};

using GL = gpu::gles2::GLES2Interface;

// Every state-changing command with valid arguments, and the state it marks stale.
const std::vector<ResetCase>& ResetCases() {
  // Built once, on first use. The first row binds the fixture's framebuffer, which later
  // framebuffer rows act on. The delete rows pass a count of 0, so they trigger the reset yet
  // destroy nothing that a later row or TearDown needs. A reset depends on which call is made, not
  // on whether GL state really changes, so redundant calls such as UseProgram(0) still count. The
  // lock row also expects true, which shows that the override hands back the result of the call it
  // wraps. A new row must leave the client usable for the rows after it.
  static const std::vector<ResetCase> cases = {
      {"BindFramebuffer",
       [](GL* gl, GLuint fb, GLuint) { gl->BindFramebuffer(GL_FRAMEBUFFER, fb); }, kRenderTarget},
      {"BindRenderbuffer", [](GL* gl, GLuint, GLuint) { gl->BindRenderbuffer(GL_RENDERBUFFER, 0); },
       kRenderTarget},
      {"DiscardFramebufferEXT",
       [](GL* gl, GLuint, GLuint) { gl->DiscardFramebufferEXT(GL_FRAMEBUFFER, 0, nullptr); },
       kRenderTarget},
      {"DeleteFramebuffers", [](GL* gl, GLuint, GLuint) { gl->DeleteFramebuffers(0, nullptr); },
       kRenderTarget},
      {"DeleteRenderbuffers", [](GL* gl, GLuint, GLuint) { gl->DeleteRenderbuffers(0, nullptr); },
       kRenderTarget},
      {"FramebufferTexture2D",
       [](GL* gl, GLuint, GLuint) {
         // Texture 0 detaches whatever is at this attachment point. GL rejects this call on the
         // default framebuffer, so it needs the one bound by the first row.
         gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
       },
       kRenderTarget},
      {"FramebufferTextureLayer",
       [](GL* gl, GLuint, GLuint) {
         // With texture 0 this too is a detach, and the level and layer arguments have no effect.
         gl->FramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, 0, 0, 0);
       },
       kRenderTarget},
      {"BindTexture", [](GL* gl, GLuint, GLuint t) { gl->BindTexture(GL_TEXTURE_2D, t); },
       kTexture},
      {"UnlockDiscardableTextureTALVENOR",
       [](GL* gl, GLuint, GLuint t) { gl->UnlockDiscardableTextureTALVENOR(t); }, kTexture},
      {"LockDiscardableTextureTALVENOR",
       [](GL* gl, GLuint, GLuint t) { EXPECT_TRUE(gl->LockDiscardableTextureTALVENOR(t)); },
       kTexture},
      {"DeleteTextures", [](GL* gl, GLuint, GLuint) { gl->DeleteTextures(0, nullptr); }, kTexture},
      {"ActiveTexture", [](GL* gl, GLuint, GLuint) { gl->ActiveTexture(GL_TEXTURE0); }, kTexture},
      {"Scissor", [](GL* gl, GLuint, GLuint) { gl->Scissor(0, 0, 1, 1); }, kView},
      {"Viewport", [](GL* gl, GLuint, GLuint) { gl->Viewport(0, 0, 2, 2); }, kView},
      {"WindowRectanglesEXT",
       [](GL* gl, GLuint, GLuint) { gl->WindowRectanglesEXT(0, 0, nullptr); }, kView},
      {"BlendColor", [](GL* gl, GLuint, GLuint) { gl->BlendColor(0, 0, 0, 0); }, kBlend},
      {"BlendEquation", [](GL* gl, GLuint, GLuint) { gl->BlendEquation(GL_FUNC_ADD); }, kBlend},
      {"BlendEquationSeparate",
       [](GL* gl, GLuint, GLuint) { gl->BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD); }, kBlend},
      {"BlendFunc", [](GL* gl, GLuint, GLuint) { gl->BlendFunc(GL_ONE, GL_ZERO); }, kBlend},
      {"BlendFuncSeparate",
       [](GL* gl, GLuint, GLuint) { gl->BlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO); },
       kBlend},
      {"CoverageModulationTALVENOR",
       [](GL* gl, GLuint, GLuint) { gl->CoverageModulationTALVENOR(GL_RGBA); }, kMSAA},
      {"BindVertexArrayOES", [](GL* gl, GLuint, GLuint) { gl->BindVertexArrayOES(0); }, kVertex},
      {"DeleteVertexArraysOES",
       [](GL* gl, GLuint, GLuint) { gl->DeleteVertexArraysOES(0, nullptr); }, kVertex},
      {"VertexAttribDivisorANGLE",
       [](GL* gl, GLuint, GLuint) { gl->VertexAttribDivisorANGLE(0, 0); }, kVertex},
      {"DisableVertexAttribArray", [](GL* gl, GLuint, GLuint) { gl->DisableVertexAttribArray(0); },
       kVertex},
      {"EnableVertexAttribArray", [](GL* gl, GLuint, GLuint) { gl->EnableVertexAttribArray(1); },
       kVertex},
      {"VertexAttrib1f", [](GL* gl, GLuint, GLuint) { gl->VertexAttrib1f(0, 0); }, kVertex},
      {"VertexAttrib1fv", [](GL* gl, GLuint, GLuint) { gl->VertexAttrib1fv(0, kFloats); }, kVertex},
      {"VertexAttrib2f", [](GL* gl, GLuint, GLuint) { gl->VertexAttrib2f(0, 0, 0); }, kVertex},
      {"VertexAttrib2fv", [](GL* gl, GLuint, GLuint) { gl->VertexAttrib2fv(0, kFloats); }, kVertex},
      {"VertexAttrib3f", [](GL* gl, GLuint, GLuint) { gl->VertexAttrib3f(0, 0, 0, 0); }, kVertex},
      {"VertexAttrib3fv", [](GL* gl, GLuint, GLuint) { gl->VertexAttrib3fv(0, kFloats); }, kVertex},
      {"VertexAttrib4f", [](GL* gl, GLuint, GLuint) { gl->VertexAttrib4f(0, 0, 0, 0, 0); },
       kVertex},
      {"VertexAttrib4fv", [](GL* gl, GLuint, GLuint) { gl->VertexAttrib4fv(0, kFloats); }, kVertex},
      {"VertexAttribI4i", [](GL* gl, GLuint, GLuint) { gl->VertexAttribI4i(0, 0, 0, 0, 0); },
       kVertex},
      {"VertexAttribI4iv", [](GL* gl, GLuint, GLuint) { gl->VertexAttribI4iv(0, kInts); }, kVertex},
      {"VertexAttribI4ui", [](GL* gl, GLuint, GLuint) { gl->VertexAttribI4ui(0, 0, 0, 0, 0); },
       kVertex},
      {"VertexAttribI4uiv", [](GL* gl, GLuint, GLuint) { gl->VertexAttribI4uiv(0, kUints); },
       kVertex},
      {"VertexAttribIPointer",
       [](GL* gl, GLuint, GLuint) { gl->VertexAttribIPointer(0, 1, GL_INT, 0, nullptr); }, kVertex},
      {"VertexAttribPointer",
       [](GL* gl, GLuint, GLuint) {
         // The null pointer is only recorded as the attribute's source; no row draws, so nothing
         // is read through it.
         gl->VertexAttribPointer(0, 1, GL_FLOAT, GL_FALSE, 0, nullptr);
       },
       kVertex},
      {"StencilFunc", [](GL* gl, GLuint, GLuint) { gl->StencilFunc(GL_ALWAYS, 0, 0xff); },
       kStencil},
      {"StencilFuncSeparate",
       [](GL* gl, GLuint, GLuint) { gl->StencilFuncSeparate(GL_FRONT, GL_ALWAYS, 0, 0xff); },
       kStencil},
      {"StencilMask", [](GL* gl, GLuint, GLuint) { gl->StencilMask(0xff); }, kStencil},
      {"StencilMaskSeparate",
       [](GL* gl, GLuint, GLuint) { gl->StencilMaskSeparate(GL_FRONT, 0xff); }, kStencil},
      {"StencilOp", [](GL* gl, GLuint, GLuint) { gl->StencilOp(GL_KEEP, GL_KEEP, GL_KEEP); },
       kStencil},
      {"StencilOpSeparate",
       [](GL* gl, GLuint, GLuint) { gl->StencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP); },
       kStencil},
      {"PixelStorei", [](GL* gl, GLuint, GLuint) { gl->PixelStorei(GL_PACK_ALIGNMENT, 4); },
       kPixelStore},
      {"UseProgram", [](GL* gl, GLuint, GLuint) { gl->UseProgram(0); }, kProgram},
      {"DepthMask", [](GL* gl, GLuint, GLuint) { gl->DepthMask(GL_TRUE); }, kMisc},
      {"FrontFace", [](GL* gl, GLuint, GLuint) { gl->FrontFace(GL_CCW); }, kMisc},
      {"LineWidth", [](GL* gl, GLuint, GLuint) { gl->LineWidth(1); }, kMisc},
      {"ColorMask", [](GL* gl, GLuint, GLuint) { gl->ColorMask(1, 1, 1, 1); }, kMisc},
      {"DeleteBuffers", [](GL* gl, GLuint, GLuint) { gl->DeleteBuffers(0, nullptr); },
       kVertex | kMisc},
      {"BindBuffer array", [](GL* gl, GLuint, GLuint) { gl->BindBuffer(GL_ARRAY_BUFFER, 0); },
       kVertex},
      {"BindBuffer element array",
       [](GL* gl, GLuint, GLuint) { gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0); }, kVertex},
      {"BindBuffer pixel pack",
       [](GL* gl, GLuint, GLuint) { gl->BindBuffer(GL_PIXEL_PACK_BUFFER, 0); }, kMisc},
      {"BindBuffer pixel unpack",
       [](GL* gl, GLuint, GLuint) { gl->BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0); }, kMisc},
      {"BindBuffer texture", [](GL* gl, GLuint, GLuint) { gl->BindBuffer(GL_TEXTURE_BUFFER, 0); },
       kMisc},
      {"BindBuffer uniform", [](GL* gl, GLuint, GLuint) { gl->BindBuffer(GL_UNIFORM_BUFFER, 0); },
       0},
      {"BindBufferBase uniform",
       [](GL* gl, GLuint, GLuint) { gl->BindBufferBase(GL_UNIFORM_BUFFER, 0, 0); }, 0},
      {"BindBufferRange uniform",
       [](GL* gl, GLuint, GLuint) { gl->BindBufferRange(GL_UNIFORM_BUFFER, 0, 0, 0, 0); }, 0},
      {"Enable blend", [](GL* gl, GLuint, GLuint) { gl->Enable(GL_BLEND); }, kBlend},
      {"Disable blend", [](GL* gl, GLuint, GLuint) { gl->Disable(GL_BLEND); }, kBlend},
      {"Disable cull face", [](GL* gl, GLuint, GLuint) { gl->Disable(GL_CULL_FACE); }, kMisc},
      {"Disable depth test", [](GL* gl, GLuint, GLuint) { gl->Disable(GL_DEPTH_TEST); }, kMisc},
      {"Enable dither", [](GL* gl, GLuint, GLuint) { gl->Enable(GL_DITHER); }, kMisc},
      {"Disable polygon offset",
       [](GL* gl, GLuint, GLuint) { gl->Disable(GL_POLYGON_OFFSET_FILL); }, kMisc},
      {"Disable stencil test", [](GL* gl, GLuint, GLuint) { gl->Disable(GL_STENCIL_TEST); },
       kStencil},
      {"Disable scissor test", [](GL* gl, GLuint, GLuint) { gl->Disable(GL_SCISSOR_TEST); }, kView},
      {"Disable primitive restart",
       [](GL* gl, GLuint, GLuint) { gl->Disable(GL_PRIMITIVE_RESTART_FIXED_INDEX); }, kVertex},
      {"Disable sample coverage", [](GL* gl, GLuint, GLuint) { gl->Disable(GL_SAMPLE_COVERAGE); },
       0},
  };
  return cases;
}

// Each row is called directly on the client, outside Skia's notifications, so calling_from_skia_
// is false and the reset is not held back.
TEST_F(GLES2ImplementationWithSkiaResetTest, DirectCallsResetTheStateTheyChange) {
  for (const ResetCase& c : ResetCases()) {
    SCOPED_TRACE(c.name);
    // Read again for each row because earlier rows have raised it. If it is 5 here, a row with
    // bits must leave it at 6 and a row with state 0 must leave it at 5.
    const int before = gr()->resetCountForTesting();
    c.call(gl_.get(), framebuffer_, texture_);
    if (c.state == 0) {
      // The last reset state is not compared here, as it would still hold the bits of an earlier
      // row.
      EXPECT_EQ(gr()->resetCountForTesting(), before);
    } else {
      // Exactly one more, so an override that reset twice for a single call would fail.
      EXPECT_EQ(gr()->resetCountForTesting(), before + 1);
      // Compared for equality, so a missing bit and a surplus bit both fail. DeleteBuffers, for
      // one, must report vertex and misc together in a single reset.
      EXPECT_EQ(gr()->lastResetStateForTesting(), c.state);
    }
  }
}

// Covers both kinds of override: binding a texture resets after the GL call, while BindBuffer,
// Enable and Disable reset before it. The count stays put only if calling_from_skia_ is set before
// the call starts and cleared after it has returned.
TEST_F(GLES2ImplementationWithSkiaResetTest, CallsFromSkiaResetNothing) {
  // A second function table over the same client. Its calls run the same overrides as direct ones,
  // so only the notifications around them can hold back the resets.
  sk_sp<GrGLInterface> interface = MakeGrGLInterfaceForCommandBuffer(gl_.get(), gl_.get());
  const int before = gr()->resetCountForTesting();
  interface->fFunctions.fBindTexture(GL_TEXTURE_2D, texture_);
  interface->fFunctions.fBindBuffer(GL_ARRAY_BUFFER, 0);
  interface->fFunctions.fEnable(GL_BLEND);
  interface->fFunctions.fDisable(GL_BLEND);
  EXPECT_EQ(gr()->resetCountForTesting(), before);
  // The same call made directly resets the texture bit.
  gl_->BindTexture(GL_TEXTURE_2D, texture_);
  // This also shows that the flag was cleared after the last Skia call; had it stayed true, the
  // direct call would have been ignored.
  EXPECT_EQ(gr()->resetCountForTesting(), before + 1);
  EXPECT_EQ(gr()->lastResetStateForTesting(), kTexture);
}

TEST_F(GLES2ImplementationWithSkiaResetTest, WithoutASkiaContextNothingIsReset) {
  const int before = gr()->resetCountForTesting();
  // Clears only the client's pointer. skia_ still owns the context, so gr() stays valid and its
  // count can be read at the end.
  gl_->SetGrContext(nullptr);
  gl_->BindTexture(GL_TEXTURE_2D, texture_);
  gl_->Enable(GL_BLEND);
  gl_->Disable(GL_BLEND);
  EXPECT_EQ(gr()->resetCountForTesting(), before);
}

// Has no expectations: it passes if the calls return without touching the destroyed context.
// TearDown's own skia_.reset() then finds a null pointer and does nothing.
TEST_F(GLES2ImplementationWithSkiaResetTest, DestroyingTheSkiaContextDetachesIt) {
  skia_.reset();
  // Would reach the destroyed context if it were still attached.
  gl_->BindTexture(GL_TEXTURE_2D, texture_);
  // These reset before the GL call, whereas BindTexture resets after it, so both paths run with
  // the context gone.
  gl_->Enable(GL_BLEND);
  gl_->Disable(GL_BLEND);
}

}  // namespace
}  // namespace skia_bindings
