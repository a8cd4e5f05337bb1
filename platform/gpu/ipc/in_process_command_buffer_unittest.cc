/*
 * Runs the in-process command buffer both bare and under a complete GLES2 client, on a GPU thread
 * made for the test. The fixture's initializers drop any earlier stack before building a new one,
 * so one test can go through several. Results are read from the command buffer's last state, from
 * callbacks and from pixels read back. Context loss comes from two sides: marked directly on the
 * command buffer, or simulated as a graphics reset that the client finds at a later call. Swap
 * callbacks arrive as tasks, so a test must run the loop to see them.
 */
#include "platform/gpu/ipc/in_process_command_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"
#include "platform/base/run_loop.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/thread_task_runner_handle.h"
#include "platform/base/trace_event/memory_allocator_dump.h"
#include "platform/gpu/command_buffer/client/gles2_cmd_helper.h"
#include "platform/gpu/command_buffer/client/gles2_implementation.h"
#include "platform/gpu/command_buffer/client/transfer_buffer.h"
#include "platform/gpu/command_buffer/service/display_compositor_memory_and_task_controller_on_gpu.h"
#include "platform/gpu/command_buffer/service/shared_image_interface_in_process.h"
#include "platform/gpu/command_buffer/service/single_task_sequence.h"
#include "platform/gpu/shared_memory_limits.h"
#include "testing/gl/gl_test_drawing.h"
#include "testing/gl/shared_gl_context.h"
#include "testing/gpu/test_gpu_thread.h"

namespace gpu {
namespace {

using Pixel = std::array<uint8_t, 4>;

// A command buffer with its helper, transfer buffer and GL client, made as a display's context
// provider makes them.
class InProcessCommandBufferTest : public testing::Test {
 protected:
  // Initializing a command buffer makes its own context current on this thread, so the shared
  // context has to be made current again once the stack is gone.
  void TearDown() override {
    Reset();
    // Later tests of this binary draw on the shared context.
    if (gl::SharedGLContext* shared = gl::SharedGLContext::Get()) {
      ASSERT_TRUE(shared->MakeCurrent());
    }
  }

  // In the order a context provider destroys them.
  void Reset() {
    // The client was built on raw pointers to the transfer buffer, the helper and the command
    // buffer, and those two on pointers to what lies below them, so each goes before what it
    // points to. Resetting an empty pointer does nothing, so this also works on a half-built stack
    // and may run twice.
    gl_.reset();
    transfer_buffer_.reset();
    helper_.reset();
    command_buffer_.reset();
  }

  // Passes no surface, so the command buffer makes its own. The GPU-side controller is null too,
  // so there is no shared image interface; a test that needs one calls Initialize itself.
  ContextResult InitializeCommandBuffer(SurfaceHandle window = kNullSurfaceHandle) {
    Reset();
    command_buffer_ = std::make_unique<InProcessCommandBuffer>(gpu_thread_.executor(), "test");
    return command_buffer_->Initialize(
        nullptr, window == kNullSurfaceHandle, window, ContextCreationAttribs(), nullptr, nullptr,
        nullptr, base::ThreadTaskRunnerHandle::Get(), nullptr, nullptr, nullptr, nullptr);
  }

  // The whole client; the first failing step's result.
  ContextResult InitializeClient(const SharedMemoryLimits& limits = SharedMemoryLimits()) {
    // A failure leaves the parts built so far in place, and the next Reset clears them.
    ContextResult result = InitializeCommandBuffer();
    if (result != ContextResult::kSuccess) return result;
    helper_ = std::make_unique<gles2::GLES2CmdHelper>(command_buffer_.get());
    result = helper_->Initialize(limits.command_buffer_size);
    if (result != ContextResult::kSuccess) return result;
    // Construction takes no sizes; the limits for the transfer buffer go in through the client's
    // Initialize below, so a bad size shows up as that call's result.
    transfer_buffer_ = std::make_unique<TransferBuffer>(helper_.get());
    gl_ = std::make_unique<gles2::GLES2Implementation>(
        helper_.get(), nullptr, transfer_buffer_.get(), false, true, false, command_buffer_.get());
    return gl_->Initialize(limits);
  }

  // Members are destroyed in reverse order, so the task environment and the GPU thread outlive the
  // command buffer, which keeps a pointer to the thread's executor.
  base::test::TaskEnvironment task_environment_;
  loom::TestGpuThread gpu_thread_;
  std::unique_ptr<InProcessCommandBuffer> command_buffer_;
  std::unique_ptr<gles2::GLES2CmdHelper> helper_;
  std::unique_ptr<TransferBuffer> transfer_buffer_;
  std::unique_ptr<gles2::GLES2Implementation> gl_;
};

TEST_F(InProcessCommandBufferTest, OffscreenAndWindowContextsAreCurrentWithTheirCapabilities) {
  for (SurfaceHandle window : {kNullSurfaceHandle, SurfaceHandle{7}}) {
    ASSERT_EQ(InitializeCommandBuffer(window), ContextResult::kSuccess);
    EXPECT_TRUE(command_buffer_->GetGLContext()->IsCurrent(command_buffer_->GetGLSurface()));
    // The null handle gives a surfaceless context; the window handle gives a pbuffer, which counts
    // as a real surface.
    EXPECT_EQ(command_buffer_->GetGLSurface()->IsSurfaceless(), window == kNullSurfaceHandle);
    EXPECT_GT(command_buffer_->GetCapabilities().max_texture_size, 0);
    EXPECT_EQ(command_buffer_->GetLastState().error, error::kNoError);
    EXPECT_EQ(command_buffer_->active_url(), "test");
  }
}

TEST_F(InProcessCommandBufferTest, TransferBuffersAreBoundedAndRefusedOnceLost) {
  ASSERT_EQ(InitializeCommandBuffer(), ContextResult::kSuccess);
  int32_t id = 0;
  // The refusal shows twice: in the null pointer and in the id, where -1 replaces the 0 set above.
  EXPECT_EQ(command_buffer_->CreateTransferBuffer(0, &id), nullptr);
  EXPECT_EQ(id, -1);
  // One byte past the limit is the first size above the allowed range.
  EXPECT_EQ(command_buffer_->CreateTransferBuffer(CommandBuffer::kMaxTransferBufferSize + 1, &id),
            nullptr);
  uint8_t* memory = command_buffer_->CreateTransferBuffer(16, &id);
  ASSERT_NE(memory, nullptr);
  // Checks the last of the 16 bytes, so the clearing must reach the end of the buffer.
  EXPECT_EQ(memory[15], 0);
  command_buffer_->DestroyTransferBuffer(id);
  // An id that was never handed out must be ignored.
  command_buffer_->DestroyTransferBuffer(12345);

  // The first reason stands: the guilty mark that follows must not replace the innocent one.
  command_buffer_->MarkContextLost(error::kInnocent);
  command_buffer_->MarkContextLost(error::kGuilty);
  EXPECT_EQ(command_buffer_->GetLastState().error, error::kLostContext);
  EXPECT_EQ(command_buffer_->GetLastState().context_lost_reason, error::kInnocent);
  // The same 16 bytes were granted above; the loss alone makes the difference.
  EXPECT_EQ(command_buffer_->CreateTransferBuffer(16, &id), nullptr);
}

TEST_F(InProcessCommandBufferTest, ClientStepsReportWhyTheyFailed) {
  SharedMemoryLimits no_ring;
  // This size goes to the helper's Initialize, so the client is expected to stop there, before any
  // GL object exists.
  no_ring.command_buffer_size = 0;
  EXPECT_EQ(InitializeClient(no_ring), ContextResult::kFatalFailure);

  SharedMemoryLimits no_transfer;
  // The ring keeps its default size here, so the helper succeeds and the failure is left to the
  // client's Initialize.
  no_transfer.start_transfer_buffer_size = 0;
  EXPECT_EQ(InitializeClient(no_transfer), ContextResult::kFatalFailure);

  // The transfer buffer settles for less, down to the minimum.
  SharedMemoryLimits too_large;
  // Start and maximum are both twice the limit, so ending at exactly the limit means the buffer
  // came down from a request that could not be met.
  too_large.start_transfer_buffer_size = CommandBuffer::kMaxTransferBufferSize * 2u;
  too_large.max_transfer_buffer_size = CommandBuffer::kMaxTransferBufferSize * 2u;
  ASSERT_EQ(InitializeClient(too_large), ContextResult::kSuccess);
  EXPECT_EQ(transfer_buffer_->GetSize(), CommandBuffer::kMaxTransferBufferSize);

  ASSERT_EQ(InitializeCommandBuffer(), ContextResult::kSuccess);
  // The 1024 bytes asked for below are a fair request; the lost context fails it, hence a
  // transient result where zero bytes gave a fatal one.
  command_buffer_->MarkContextLost(error::kUnknown);
  gles2::GLES2CmdHelper helper(command_buffer_.get());
  EXPECT_EQ(helper.Initialize(1024), ContextResult::kTransientFailure);
}

TEST_F(InProcessCommandBufferTest, ClientDrawsOnTheCommandBuffersContext) {
  ASSERT_EQ(InitializeClient(), ContextResult::kSuccess);
  GLuint texture = 0;
  GLuint framebuffer = loom::MakeTextureFramebuffer(gl_.get(), 2, 2, &texture);
  gl_->ClearColor(1, 0, 1, 1);
  gl_->Clear(GL_COLOR_BUFFER_BIT);
  Pixel pixel{};
  // Reads the pixel at (1, 1) of the 2 by 2 texture. The clear color 1, 0, 1, 1 becomes 255, 0,
  // 255, 255 in 8-bit channels.
  gl_->ReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  EXPECT_EQ(pixel, (Pixel{255, 0, 255, 255}));
  gl_->DeleteFramebuffers(1, &framebuffer);
  gl_->DeleteTextures(1, &texture);
}

TEST_F(InProcessCommandBufferTest, ResetIsFoundAtFlushRecordedAndReportedOnce) {
  ASSERT_EQ(InitializeClient(), ContextResult::kSuccess);
  int lost = 0;
  gl_->SetLostContextCallback(base::BindOnce([](int* lost) { ++*lost; }, &lost));
  // A flush on a healthy context must not report a loss.
  gl_->Flush();
  EXPECT_EQ(lost, 0);

  gl_->SimulateGraphicsResetForTesting(GL_GUILTY_CONTEXT_RESET);
  // Flush is the first call that can find the reset and Finish the second; a count of 1 shows that
  // the loss is not reported again.
  gl_->Flush();
  gl_->Finish();
  EXPECT_EQ(gl_->GetGraphicsResetStatusKHR(), static_cast<GLenum>(GL_GUILTY_CONTEXT_RESET));
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(command_buffer_->GetLastState().error, error::kLostContext);
  EXPECT_EQ(command_buffer_->GetLastState().context_lost_reason, error::kGuilty);
}

// A display that only draws and swaps, or hands out sync tokens, learns of a reset there.
TEST_F(InProcessCommandBufferTest, ResetIsFoundAtSwapsAndSyncTokens) {
  using Step = void (*)(gles2::GLES2Implementation*);
  // Lambdas without captures convert to plain function pointers, so all five steps fit one array
  // and one loop.
  const Step steps[] = {
      [](gles2::GLES2Implementation* gl) { gl->Swap(0, base::DoNothing(), base::DoNothing()); },
      [](gles2::GLES2Implementation* gl) {
        gl->SwapWithBounds({gfx::Rect(0, 0, 1, 1)}, 0, base::DoNothing(), base::DoNothing());
      },
      [](gles2::GLES2Implementation* gl) {
        gl->PartialSwapBuffers(gfx::Rect(0, 0, 1, 1), 0, base::DoNothing(), base::DoNothing());
      },
      [](gles2::GLES2Implementation* gl) {
        // The token is thrown away; what matters is that making it checks for a reset.
        SyncToken token;
        gl->GenSyncTokenTALVENOR(&token);
      },
      [](gles2::GLES2Implementation* gl) {
        SyncToken token;
        gl->GenUnverifiedSyncTokenTALVENOR(&token);
      },
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    // Each step needs a fresh client, as a lost context stays lost.
    ASSERT_EQ(InitializeClient(), ContextResult::kSuccess);
    int lost = 0;
    gl_->SetLostContextCallback(base::BindOnce([](int* lost) { ++*lost; }, &lost));
    steps[i](gl_.get());
    EXPECT_EQ(lost, 0);
    // Innocent here and guilty in the flush test, so both reasons are seen to reach the command
    // buffer. The step then runs twice, and just one of the runs may report.
    gl_->SimulateGraphicsResetForTesting(GL_INNOCENT_CONTEXT_RESET);
    steps[i](gl_.get());
    steps[i](gl_.get());
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(command_buffer_->GetLastState().context_lost_reason, error::kInnocent);
    // Runs the callbacks this pass's swaps posted, so that none are left for the next pass.
    base::RunLoop().RunUntilIdle();
  }
}

TEST_F(InProcessCommandBufferTest, SwapsCompleteLaterInOrderAndOverlaysAreRecorded) {
  ASSERT_EQ(InitializeClient(), ContextResult::kSuccess);
  std::vector<std::pair<uint64_t, gfx::SwapResult>> completed;
  int presented = 0;
  // Ids are stored in order of arrival, so comparing the vectors checks the order as well. The
  // callbacks refer to locals, so the loop has to run them before the test body returns.
  auto on_complete = [&completed](const gfx::SwapResponse& response, gfx::GpuFenceHandle) {
    // Equal times are allowed, as a swap may start and end within one clock tick.
    EXPECT_LE(response.timings.swap_start, response.timings.swap_end);
    completed.emplace_back(response.swap_id, response.result);
  };
  auto on_present = [&presented](const gfx::PresentationFeedback&) { ++presented; };
  gl_->Swap(0, base::BindOnce(on_complete), base::BindOnce(on_present));
  gl_->SwapWithBounds({gfx::Rect(0, 0, 1, 1)}, 0, base::BindOnce(on_complete),
                      base::BindOnce(on_present));
  // This surface cannot present part of itself.
  gl_->PartialSwapBuffers(gfx::Rect(0, 0, 1, 1), 0, base::BindOnce(on_complete),
                          base::BindOnce(on_present));
  // No callback may run inside the swap call itself, so a caller is not re-entered from its own
  // swap.
  EXPECT_TRUE(completed.empty());
  base::RunLoop().RunUntilIdle();
  // Ids count from 1 on a new client, one for each swap of whatever kind. The partial swap takes
  // id 3 and fails, yet it still completes and still gives presentation feedback.
  EXPECT_EQ(
      completed,
      (std::vector<std::pair<uint64_t, gfx::SwapResult>>{
          {1, gfx::SwapResult::ACK}, {2, gfx::SwapResult::ACK}, {3, gfx::SwapResult::FAILED}}));
  EXPECT_EQ(presented, 3);

  gl_->ScheduleOverlayPlane(0, gfx::OVERLAY_TRANSFORM_NONE, 7, gfx::Rect(1, 2, 3, 4),
                            gfx::RectF(0, 0, 1, 1), true, 0);
  // The three swaps above leave no entry, so the overlay is the sole one. Its arguments keep the
  // order of the call, which puts 7 at index 2.
  ASSERT_EQ(gl_->recorded_calls().size(), 1u);
  EXPECT_EQ(gl_->recorded_calls()[0].name, "ScheduleOverlayPlane");
  EXPECT_EQ(gl_->recorded_calls()[0].args[2], 7);
}

TEST_F(InProcessCommandBufferTest, HelperAndClientDumpTheirMemory) {
  ASSERT_EQ(InitializeClient(), ContextResult::kSuccess);
  base::trace_event::ProcessMemoryDump pmd{base::trace_event::MemoryDumpArgs()};
  EXPECT_TRUE(helper_->OnMemoryDump(pmd.dump_args(), &pmd));
  EXPECT_TRUE(gl_->OnMemoryDump(pmd.dump_args(), &pmd));
  const auto& dumps = pmd.allocator_dumps();
  // Both providers write into the same dump, so the count covers the helper and the client
  // together.
  EXPECT_EQ(dumps.size(), 2u);
  EXPECT_TRUE(
      dumps.count("gpu/gl/" + std::to_string(gl_->ShareGroupTracingGUID()) + "/transfer_buffer"));
}

TEST_F(InProcessCommandBufferTest, ItsSharedImageInterfaceKnowsWhichCommandBufferMadeIt) {
  // The sequence and the controller are locals and die when the test body ends, before TearDown
  // runs; hence the explicit Reset at the end.
  std::unique_ptr<SingleTaskSequence> sequence = gpu_thread_.executor()->CreateSequence();
  DisplayCompositorMemoryAndTaskControllerOnGpu controller(gpu_thread_.executor(), nullptr);
  command_buffer_ = std::make_unique<InProcessCommandBuffer>(gpu_thread_.executor(), "test");
  ASSERT_EQ(
      command_buffer_->Initialize(nullptr, true, kNullSurfaceHandle, ContextCreationAttribs(),
                                  nullptr, nullptr, nullptr, base::ThreadTaskRunnerHandle::Get(),
                                  sequence.get(), &controller, nullptr, nullptr),
      ContextResult::kSuccess);
  // The command buffer holds this object as the in-process class, so the cast down is valid. A
  // null result stays null through the cast and is caught by the next line.
  auto* images =
      static_cast<SharedImageInterfaceInProcess*>(command_buffer_->GetSharedImageInterface());
  ASSERT_TRUE(images);
  ASSERT_TRUE(images->helper());
  EXPECT_EQ(images->helper()->command_buffer(), command_buffer_.get());

  // One made for another user has none.
  {
    SharedImageInterfaceInProcess other(sequence.get(), &controller);
    EXPECT_FALSE(other.helper());
  }
  // The interface goes with its command buffer, before the sequence and the controller.
  Reset();
}

}  // namespace
}  // namespace gpu
