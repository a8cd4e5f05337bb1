#include "platform/gpu/command_buffer/service/gles2_implementation_egl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/logging.h"
#include "platform/base/run_loop.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/sequenced_task_runner_handle.h"
#include "platform/gl/init/gl_factory.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/command_buffer_id.h"
#include "testing/gl/gl_test_drawing.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gl/shared_gl_state_check.h"
#include "testing/gpu/gl_error_expectation.h"

namespace gpu::gles2 {
namespace {

using Pixel = std::array<uint8_t, 4>;

constexpr base::TimeDelta kTimeout = base::test::kThreadTimeout;

// A quad over the whole target; the texture coordinate follows the position.
constexpr char kVertexShader[] = R"(#version 300 es
in vec2 a_position;
out vec2 v_uv;
uniform vec2 u_offset;
void main() {
  v_uv = a_position * 0.5 + 0.5;
  gl_Position = vec4(a_position + u_offset, 0.0, 1.0);
})";

// Tints the texture with one of two colours, chosen by a uniform, and scales the result.
constexpr char kEglFragmentShader[] = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
out vec4 color;
uniform sampler2D u_texture;
uniform vec4 u_tints[2];
uniform int u_which;
uniform float u_scale;
void main() { color = texture(u_texture, v_uv) * u_tints[u_which] * u_scale; })";

class GLES2ImplementationEGLTest : public testing::Test {
 protected:
  void SetUp() override {
    shared_ = gl::SharedGLContext::Get();
    ASSERT_TRUE(shared_);
    ASSERT_TRUE(shared_->MakeCurrent());
    gl_ = std::make_unique<GLES2ImplementationEGL>(
        base::scoped_refptr<gl::GLContext>(shared_->context()),
        base::scoped_refptr<gl::GLSurface>(shared_->surface()));
  }

  // A `width` x `height` RGBA8 texture bound as the framebuffer's colour.
  GLuint MakeTarget(int width, int height) {
    GLuint texture = 0;
    framebuffer_ = loom::MakeTextureFramebuffer(gl_.get(), width, height, &texture);
    textures_.push_back(texture);
    return texture;
  }

  Pixel ReadPixel(int x, int y) {
    Pixel pixel{};
    gl_->ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
  }

  void TearDown() override {
    if (!gl_) return;
    gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_->DeleteFramebuffers(1, &framebuffer_);
    gl_->DeleteTextures(textures_.size(), textures_.data());
    gl_->UseProgram(0);
    gl_->BindBuffer(GL_ARRAY_BUFFER, 0);
    state_check_.RestoreTargetState();
  }

  // Runs tasks until `signal` calls its closure, or fails after kTimeout.
  bool WaitFor(base::OnceCallback<void(base::OnceClosure)> signal) {
    base::RunLoop loop;
    bool signalled = false;
    std::move(signal).Run(base::BindOnce(
        [](bool* signalled, base::RepeatingClosure quit) {
          *signalled = true;
          quit.Run();
        },
        &signalled, loop.QuitClosure()));
    base::SequencedTaskRunnerHandle::Get()->PostDelayedTask(FROM_HERE, loop.QuitClosure(),
                                                            kTimeout);
    loop.Run();
    return signalled;
  }

  base::test::TaskEnvironment task_environment_;
  // First, so that it checks after everything else is gone.
  gl::SharedGLStateCheck state_check_;
  gl::SharedGLContext* shared_ = nullptr;
  std::unique_ptr<GLES2ImplementationEGL> gl_;
  GLuint framebuffer_ = 0;
  std::vector<GLuint> textures_;
};

TEST_F(GLES2ImplementationEGLTest, ClearsAndReadsBack) {
  MakeTarget(4, 4);
  gl_->ClearColor(0, 0.5f, 1, 1);
  gl_->Clear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(ReadPixel(3, 3), (Pixel{0, 128, 255, 255}));
}

// Draws a 2x2 texture over a 4x4 target with a program whose uniforms sit where the client
// bound them, then reads the pixels back through the transfer buffer once the readback's query
// signals.
TEST_F(GLES2ImplementationEGLTest, TexturedQuadWithClientBoundUniformsReadBackAfterSignalQuery) {
  MakeTarget(4, 4);
  GLuint source = 0;
  gl_->GenTextures(1, &source);
  textures_.push_back(source);
  gl_->BindTexture(GL_TEXTURE_2D, source);
  const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  gl_->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  const GLuint program =
      loom::MakeGLProgram(gl_.get(), kVertexShader, kEglFragmentShader, [&](GLuint program) {
        gl_->BindAttribLocation(program, 0, "a_position");
        // Deliberately far from where GL would put them, and overlapping GL's own numbering.
        gl_->BindUniformLocationTALVENOR(program, 0, "u_which");
        gl_->BindUniformLocationTALVENOR(program, 7, "u_texture");
        gl_->BindUniformLocationTALVENOR(program, 20, "u_tints");
        gl_->BindUniformLocationTALVENOR(program, 3, "u_offset");
      });
  EXPECT_EQ(gl_->GetUniformLocation(program, "u_tints"), 20);
  const GLint scale = gl_->GetUniformLocation(program, "u_scale");
  ASSERT_GE(scale, 0);
  for (GLint bound : {0, 3, 7, 20, 21}) EXPECT_NE(scale, bound);

  gl_->UseProgram(program);
  gl_->Uniform1i(7, 0);
  gl_->Uniform2f(3, 0, 0);
  const GLfloat tints[] = {0, 0, 0, 1, 1, 1, 1, 1};
  gl_->Uniform4fv(20, 2, tints);
  gl_->Uniform4f(21, 1, 0.5f, 1, 1);
  gl_->Uniform1i(0, 1);
  gl_->Uniform1f(scale, 1);

  const GLuint vertices = loom::BindFullTargetQuad(gl_.get());
  gl_->BindTexture(GL_TEXTURE_2D, source);
  gl_->DrawArrays(GL_TRIANGLE_STRIP, 0, 4);

  GLuint transfer = 0;
  gl_->GenBuffers(1, &transfer);
  gl_->BindBuffer(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, transfer);
  gl_->BufferData(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, 4 * 4 * 4, nullptr, GL_STREAM_READ);
  gl_->ReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl_->BindBuffer(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, 0);
  GLuint query = 0;
  gl_->GenQueriesEXT(1, &query);
  gl_->BeginQueryEXT(GL_ASYNC_PIXEL_PACK_COMPLETED_TALVENOR, query);
  gl_->EndQueryEXT(GL_ASYNC_PIXEL_PACK_COMPLETED_TALVENOR);
  ASSERT_TRUE(WaitFor(
      base::BindOnce([](GLES2ImplementationEGL* gl, GLuint query,
                        base::OnceClosure done) { gl->SignalQuery(query, std::move(done)); },
                     gl_.get(), query)));
  GLuint available = 0;
  gl_->GetQueryObjectuivEXT(query, GL_QUERY_RESULT_AVAILABLE, &available);
  EXPECT_TRUE(available);

  gl_->BindBuffer(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, transfer);
  const auto* pixels = static_cast<const uint8_t*>(
      gl_->MapBufferTALVENOR(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, GL_READ_ONLY));
  ASSERT_TRUE(pixels);
  auto at = [&](int x, int y) {
    const uint8_t* p = pixels + (y * 4 + x) * 4;
    return Pixel{p[0], p[1], p[2], p[3]};
  };
  // Each texel covers one 2x2 quadrant, tinted by u_tints[1] = (1, 0.5, 1, 1).
  EXPECT_EQ(at(0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(at(3, 0), (Pixel{0, 128, 0, 255}));
  EXPECT_EQ(at(0, 3), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(at(3, 3), (Pixel{255, 128, 255, 255}));
  EXPECT_TRUE(gl_->UnmapBufferTALVENOR(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR));
  gl_->BindBuffer(GL_PIXEL_PACK_TRANSFER_BUFFER_TALVENOR, 0);

  gl_->DeleteQueriesEXT(1, &query);
  const GLuint buffers[] = {vertices, transfer};
  gl_->DeleteBuffers(2, buffers);
  gl_->DisableVertexAttribArray(0);
  gl_->UseProgram(0);
  gl_->DeleteProgram(program);
}

// A client that gives an array one location and binds the next uniform right after it: a call
// at that next location goes to that uniform, here one the linker dropped, so it is ignored
// instead of landing in the array's second element.
TEST_F(GLES2ImplementationEGLTest, AUniformBoundRightAfterAnArrayTakesItsLocation) {
  MakeTarget(1, 1);
  GLuint source = 0;
  gl_->GenTextures(1, &source);
  textures_.push_back(source);
  gl_->BindTexture(GL_TEXTURE_2D, source);
  const uint8_t texel[] = {255, 255, 255, 255};
  gl_->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  gl_->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  const GLuint program =
      loom::MakeGLProgram(gl_.get(), kVertexShader, kEglFragmentShader, [&](GLuint program) {
        gl_->BindAttribLocation(program, 0, "a_position");
        gl_->BindUniformLocationTALVENOR(program, 0, "u_offset");
        gl_->BindUniformLocationTALVENOR(program, 1, "u_scale");
        gl_->BindUniformLocationTALVENOR(program, 2, "u_tints");
        gl_->BindUniformLocationTALVENOR(program, 3, "u_unused");
        gl_->BindUniformLocationTALVENOR(program, 4, "u_which");
        gl_->BindUniformLocationTALVENOR(program, 5, "u_texture");
      });
  gl_->UseProgram(program);
  gl_->Uniform2f(0, 0, 0);
  gl_->Uniform1f(1, 0.5f);
  const GLfloat tints[] = {0, 0, 0, 1, 1, 0.5f, 1, 1};
  gl_->Uniform4fv(2, 2, tints);
  gl_->Uniform4f(3, 0, 0, 0, 0);
  gl_->Uniform1i(4, 1);
  gl_->Uniform1i(5, 0);
  const GLuint vertices = loom::BindFullTargetQuad(gl_.get());
  gl_->DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  EXPECT_EQ(ReadPixel(0, 0), (Pixel{128, 64, 128, 128}));
  gl_->DeleteBuffers(1, &vertices);
  gl_->DisableVertexAttribArray(0);
  gl_->UseProgram(0);
  gl_->DeleteProgram(program);
}

// A texture drawn in one context is read in a second context of the share group, on another
// thread, after that context waited for the first's sync token.
TEST_F(GLES2ImplementationEGLTest, SecondContextOfTheShareGroupWaitsForASyncToken) {
  const GLuint texture = MakeTarget(1, 1);
  gl_->ClearColor(1, 1, 0, 1);
  gl_->Clear(GL_COLOR_BUFFER_BIT);
  SyncToken token;
  gl_->GenSyncTokenTALVENOR(&token);
  EXPECT_TRUE(token.HasData());
  EXPECT_TRUE(token.verified_flush());
  EXPECT_EQ(token.namespace_id(), CommandBufferNamespace::kInProcess);
  EXPECT_EQ(token.command_buffer_id(), gl_->command_buffer_id());

  Pixel seen{};
  std::thread reader([&] {
    base::scoped_refptr<gl::GLContext> context = gl::init::CreateGLContext(
        shared_->share_group(), shared_->surface(), gl::GLContextAttribs());
    ASSERT_TRUE(context);
    ASSERT_TRUE(context->MakeCurrent(shared_->surface()));
    {
      GLES2ImplementationEGL second(context,
                                    base::scoped_refptr<gl::GLSurface>(shared_->surface()));
      second.WaitSyncTokenTALVENOR(&token);
      GLuint framebuffer = 0;
      second.GenFramebuffers(1, &framebuffer);
      second.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
      second.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
      second.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen.data());
      second.DeleteFramebuffers(1, &framebuffer);
    }
    context->ReleaseCurrent(nullptr);
  });
  reader.join();
  EXPECT_EQ(seen, (Pixel{255, 255, 0, 255}));
}

TEST_F(GLES2ImplementationEGLTest, SyncTokensSignalAndUnknownOnesDoNotBlock) {
  SyncToken first;
  SyncToken second;
  gl_->GenUnverifiedSyncTokenTALVENOR(&first);
  gl_->GenUnverifiedSyncTokenTALVENOR(&second);
  EXPECT_FALSE(first.verified_flush());
  EXPECT_EQ(second.release_count(), first.release_count() + 1);
  SyncToken* tokens[] = {&first, &second};
  gl_->VerifySyncTokensTALVENOR(tokens, 2);
  EXPECT_TRUE(first.verified_flush() && second.verified_flush());

  ASSERT_TRUE(WaitFor(
      base::BindOnce([](GLES2ImplementationEGL* gl, SyncToken token,
                        base::OnceClosure done) { gl->SignalSyncToken(token, std::move(done)); },
                     gl_.get(), second)));
  // Tokens of a stream that never was, or past what a stream issued, are not waited for.
  const SyncToken unknown(CommandBufferNamespace::kInProcess,
                          CommandBufferId::FromUnsafeValue(~uint64_t{0}), 1);
  gl_->WaitSyncTokenTALVENOR(&unknown);
  const SyncToken future(CommandBufferNamespace::kInProcess, gl_->command_buffer_id(), 1000);
  gl_->WaitSyncTokenTALVENOR(&future);
  gl_->Finish();
}

// A wait looks a token up among the GL clients' fences before it asks the GPU's sequences (the
// display's, a shared-image interface's), so both kinds of stream take their ids from one
// space: a GPU sequence's token that found a GL client's signalled fence would not wait for
// the sequence's work, such as the shared image a display's output is about to draw into.
TEST_F(GLES2ImplementationEGLTest, ItsStreamIdComesFromTheGpuSequencesSpace) {
  const uint64_t before = NextInProcessCommandBufferId().GetUnsafeValue();
  GLES2ImplementationEGL client(base::scoped_refptr<gl::GLContext>(shared_->context()),
                                base::scoped_refptr<gl::GLSurface>(shared_->surface()));
  const uint64_t after = NextInProcessCommandBufferId().GetUnsafeValue();
  EXPECT_LT(before, client.command_buffer_id().GetUnsafeValue());
  EXPECT_LT(client.command_buffer_id().GetUnsafeValue(), after);
}

TEST_F(GLES2ImplementationEGLTest, SignalQueryNeverRunsWithinTheCall) {
  GLuint query = 0;
  gl_->GenQueriesEXT(1, &query);
  gl_->BeginQueryEXT(GL_COMMANDS_COMPLETED_TALVENOR, query);
  gl_->EndQueryEXT(GL_COMMANDS_COMPLETED_TALVENOR);
  GLuint result = 0;
  gl_->GetQueryObjectuivEXT(query, GL_QUERY_RESULT, &result);
  EXPECT_EQ(result, 1u);
  bool ran = false;
  gl_->SignalQuery(query, base::BindOnce([](bool* ran) { *ran = true; }, &ran));
  EXPECT_FALSE(ran);
  base::RunLoop().RunUntilIdle();
  EXPECT_TRUE(ran);
  gl_->DeleteQueriesEXT(1, &query);
}

TEST_F(GLES2ImplementationEGLTest, SignalQueryOnAQueryThatCannotEndRunsAnyway) {
  GLuint never_begun = 0;
  gl_->GenQueriesEXT(1, &never_begun);
  int runs = 0;
  auto count = base::BindRepeating([](int* runs) { ++*runs; }, &runs);
  gl_->SignalQuery(never_begun, count);
  gl_->SignalQuery(never_begun + 1000, count);
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(runs, 2);
  gl_->DeleteQueriesEXT(1, &never_begun);
}

TEST_F(GLES2ImplementationEGLTest, TimeElapsedQueryRunsOnGL) {
  GLuint query = 0;
  gl_->GenQueriesEXT(1, &query);
  gl_->BeginQueryEXT(GL_TIME_ELAPSED_EXT, query);
  gl_->Finish();
  gl_->EndQueryEXT(GL_TIME_ELAPSED_EXT);
  GLuint64 elapsed = 0;
  gl_->GetQueryObjectui64vEXT(query, GL_QUERY_RESULT, &elapsed);
  GLuint available = 0;
  gl_->GetQueryObjectuivEXT(query, GL_QUERY_RESULT_AVAILABLE, &available);
  EXPECT_TRUE(available);
  gl_->DeleteQueriesEXT(1, &query);
}

TEST_F(GLES2ImplementationEGLTest, CopySubTextureFlipsAndPremultiplies) {
  GLuint source = 0;
  gl_->GenTextures(1, &source);
  textures_.push_back(source);
  gl_->BindTexture(GL_TEXTURE_2D, source);
  gl_->TexStorage2DEXT(GL_TEXTURE_2D, 1, GL_RGBA8, 1, 2);
  // Filled through a mapped block: bottom row opaque red, top row half-transparent white.
  auto* texels = static_cast<uint8_t*>(gl_->MapTexSubImage2DTALVENOR(
      GL_TEXTURE_2D, 0, 0, 0, 1, 2, GL_RGBA, GL_UNSIGNED_BYTE, GL_WRITE_ONLY));
  ASSERT_TRUE(texels);
  const uint8_t values[] = {255, 0, 0, 255, 255, 255, 255, 128};
  std::memcpy(texels, values, sizeof(values));
  gl_->UnmapTexSubImage2DTALVENOR(texels);

  MakeTarget(1, 2);
  gl_->CopySubTextureTALVENOR(source, 0, GL_TEXTURE_2D, textures_.back(), 0, 0, 0, 0, 0, 1, 2,
                              GL_TRUE, GL_TRUE, GL_FALSE);
  EXPECT_EQ(ReadPixel(0, 0), (Pixel{128, 128, 128, 128}));
  EXPECT_EQ(ReadPixel(0, 1), (Pixel{255, 0, 0, 255}));
}

TEST_F(GLES2ImplementationEGLTest, OverlayAndPresentationCallsAreRecorded) {
  const GLuint in_use[] = {4, 9};
  gl_->SetEnableDCLayersTALVENOR(GL_TRUE);
  gl_->SetDrawRectangleTALVENOR(1, 2, 3, 4);
  gl_->ScheduleCALayerInUseQueryTALVENOR(2, in_use);
  gl_->ScheduleDCLayerTALVENOR(5, 0, 1, 0, 0, 8, 8, 0, 0, 8, 8, 1, 0, 0, 1, 0, 0, GL_FALSE, 0, 0, 0,
                               0, 0);
  using Call = GLES2ImplementationEGL::RecordedCall;
  ASSERT_EQ(gl_->recorded_calls().size(), 4u);
  EXPECT_EQ(gl_->recorded_calls()[0], (Call{"SetEnableDCLayersTALVENOR", {1}}));
  EXPECT_EQ(gl_->recorded_calls()[1], (Call{"SetDrawRectangleTALVENOR", {1, 2, 3, 4}}));
  EXPECT_EQ(gl_->recorded_calls()[2], (Call{"ScheduleCALayerInUseQueryTALVENOR", {4, 9}}));
  EXPECT_EQ(gl_->recorded_calls()[3].name, "ScheduleDCLayerTALVENOR");
  EXPECT_EQ(gl_->recorded_calls()[3].args.size(), 23u);
}

// A display records a call or more every frame for as long as it lives.
TEST_F(GLES2ImplementationEGLTest, OnlyTheLatestRecordedCallsAreKept) {
  constexpr int kCalls = 3 * GLES2ImplementationEGL::kMaxRecordedCalls;
  for (int i = 0; i < kCalls; ++i) gl_->SetDrawRectangleTALVENOR(i, 0, 1, 1);
  const auto& calls = gl_->recorded_calls();
  EXPECT_LE(calls.size(), GLES2ImplementationEGL::kMaxRecordedCalls);
  ASSERT_GE(calls.size(), GLES2ImplementationEGL::kMaxRecordedCalls / 2);
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].args[0], static_cast<double>(kCalls - calls.size() + i));
  }
}

#if DCHECK_IS_ON()
// Commands run as they are issued, so a wait on a GPU sequence's token holds the client until
// the release, or until nothing can release it any more.
TEST_F(GLES2ImplementationEGLTest, AWaitOnAGpuSequencesTokenHoldsUntilItIsReleasedOrDropped) {
  SyncPointManager manager;
  const SequenceId sequence = manager.CreateSyncPointOrderData();
  manager.GenerateUnprocessedOrderNumber(sequence);
  base::scoped_refptr<SyncPointClientState> stream = manager.CreateSyncPointClientState(
      CommandBufferNamespace::kInProcess, CommandBufferId::FromUnsafeValue(77), sequence);
  ASSERT_TRUE(stream);
  GLES2ImplementationEGL client(base::scoped_refptr<gl::GLContext>(shared_->context()),
                                base::scoped_refptr<gl::GLSurface>(shared_->surface()), nullptr,
                                &manager);
  const SyncToken first(CommandBufferNamespace::kInProcess, stream->command_buffer_id(), 1);
  const SyncToken second(CommandBufferNamespace::kInProcess, stream->command_buffer_id(), 2);

  std::atomic<bool> released{false};
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    released = true;
    stream->ReleaseFenceSync(1);
  });
  client.WaitSyncTokenTALVENOR(&first);
  EXPECT_TRUE(released);
  releaser.join();
  // Released or unknown: nothing to wait for.
  client.WaitSyncTokenTALVENOR(&first);
  const SyncToken unknown(CommandBufferNamespace::kInProcess, CommandBufferId::FromUnsafeValue(78),
                          1);
  client.WaitSyncTokenTALVENOR(&unknown);

  std::atomic<bool> dropped{false};
  std::thread dropper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    dropped = true;
    stream->Destroy();
    manager.DestroySyncPointOrderData(sequence);
  });
  client.WaitSyncTokenTALVENOR(&second);
  EXPECT_TRUE(dropped);
  dropper.join();
}

#endif

// Reads, with `read`, the result of a query on a GPU that never finishes it: the wait for the
// result runs out, and the caller must not get an answer.
template <typename T>
void ReadTheResultOfAHungQuery(GLES2ImplementationEGL* gl,
                               void (GLES2ImplementationEGL::*read)(GLuint, GLenum, T*)) {
  gl->SetResultWaitForTesting(base::BindRepeating([](gl::GLFence&) { return false; }));
  GLuint query = 0;
  gl->GenQueriesEXT(1, &query);
  gl->BeginQueryEXT(GL_COMMANDS_COMPLETED_TALVENOR, query);
  gl->EndQueryEXT(GL_COMMANDS_COMPLETED_TALVENOR);
  constexpr T kUntouched = 0xC0FFEE;
  T result = kUntouched;
  (gl->*read)(query, GL_QUERY_RESULT, &result);
  EXPECT_EQ(result, kUntouched) << "an answer was made up";
  gl->DeleteQueriesEXT(1, &query);
}

// Outside data can reach GL: whatever fails, the process goes on, the failure is reported with
// the call's name and the context is lost from then on. A GL error is still the client's to
// read, once. A wait for the GPU that runs out is such a failure too.
TEST_F(GLES2ImplementationEGLTest, AFailedCallLosesTheContextAndIsReported) {
  struct Case {
    const char* call;
    std::function<void(GLES2ImplementationEGL*)> fail;
    GLenum error;
    const char* failure;
  };
  const Case cases[] = {
      {"BindTexture", [](GLES2ImplementationEGL* gl) { gl->BindTexture(0x1234, 1); },
       GL_INVALID_ENUM, "GL error 0x500"},
      {"TexImage2D",
       [](GLES2ImplementationEGL* gl) {
         gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1 << 20, 1 << 20, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        nullptr);
       },
       GL_INVALID_VALUE, "GL error 0x501"},
      {"CompileShader",
       [](GLES2ImplementationEGL* gl) {
         const GLuint shader = gl->CreateShader(GL_FRAGMENT_SHADER);
         const char* source = "#version 300 es\nvoid main() { undeclared = 1.0; }";
         gl->ShaderSource(shader, 1, &source, nullptr);
         gl->CompileShader(shader);
         gl->DeleteShader(shader);
       },
       GL_NO_ERROR, "failed to compile: .*undeclared"},
      {"EndQueryEXT",
       [](GLES2ImplementationEGL* gl) { gl->EndQueryEXT(GL_COMMANDS_COMPLETED_TALVENOR); },
       GL_INVALID_OPERATION, "GL error 0x502"},
      {"GetQueryObjectuivEXT",
       [](GLES2ImplementationEGL* gl) {
         ReadTheResultOfAHungQuery(gl, &GLES2ImplementationEGL::GetQueryObjectuivEXT);
       },
       GL_NO_ERROR, "did not come in time"},
      {"GetQueryObjectui64vEXT",
       [](GLES2ImplementationEGL* gl) {
         ReadTheResultOfAHungQuery(gl, &GLES2ImplementationEGL::GetQueryObjectui64vEXT);
       },
       GL_NO_ERROR, "did not come in time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    GLES2ImplementationEGL gl(base::scoped_refptr<gl::GLContext>(shared_->context()),
                              base::scoped_refptr<gl::GLSurface>(shared_->surface()));
    ScopedExpectGLFailures expected;
    EXPECT_EQ(gl.GetGraphicsResetStatusKHR(), static_cast<GLenum>(GL_NO_ERROR));
    c.fail(&gl);
    EXPECT_EQ(gl.GetGraphicsResetStatusKHR(), static_cast<GLenum>(GL_UNKNOWN_CONTEXT_RESET));
    EXPECT_EQ(gl.GetError(), c.error);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_EQ(expected.calls(), std::vector<std::string>{c.call});
    EXPECT_THAT(expected.failures()[0], testing::ContainsRegex(c.failure));
    // Later calls go on, lost or not.
    gl.BindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(gl.GetGraphicsResetStatusKHR(), static_cast<GLenum>(GL_UNKNOWN_CONTEXT_RESET));
  }
}

}  // namespace
}  // namespace gpu::gles2
