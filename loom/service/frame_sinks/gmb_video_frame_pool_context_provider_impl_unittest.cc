#include "loom/service/frame_sinks/gmb_video_frame_pool_context_provider_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "loom/service/gl/gpu_service_impl.h"
#include "loom/service/gl/in_process_gpu_memory_buffer_manager.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/base/test/task_environment.h"
#include "platform/base/threading/sequence_id.h"
#include "platform/base/threading/thread.h"
#include "platform/gl/gl_context.h"
#include "platform/base/test/run_until.h"
#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/ipc/service/gpu_memory_buffer_factory.h"
#include "platform/media/base/video_frame.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/pending_remote.h"

namespace loom {
namespace {

using base::test::RunUntil;

constexpr base::TimeDelta kTimeout = base::test::kThreadTimeout;

// A GPU service whose main thread is a thread of its own, as in the GPU process, so that the
// test's thread can block on it as the compositor thread does.
class GmbVideoFramePoolContextProviderImplTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(io_thread_.Start());
    ASSERT_TRUE(gpu_main_.Start());
    RunOnGpuMain(base::BindOnce(
        [](GmbVideoFramePoolContextProviderImplTest* test) {
          gpu::GPUInfo gpu_info;
          // Keeps the process's log handler out of the way.
          gpu_info.in_process_gpu = true;
          test->service_ = std::make_unique<GpuServiceImpl>(
              gpu_info, nullptr, test->io_thread_.task_runner(), gpu::GpuFeatureInfo(),
              gpu::GpuPreferences(), std::nullopt, std::nullopt, gfx::GpuExtraInfo(),
              GpuServiceImpl::ExitCallback());
          weft::PendingRemote<wire::GpuHost> host;
          test->host_receiver_ = host.InitWithNewPipeAndPassReceiver();
          test->service_->InitializeWithHost(std::move(host), gpu::GpuProcessActivityFlags(),
                                             nullptr, nullptr, nullptr, nullptr);
          test->gpu_main_sequence_ = base::internal::CurrentSequenceId();
        },
        base::Unretained(this)));
    buffer_manager_ = std::make_unique<InProcessGpuMemoryBufferManager>(
        &buffer_factory_, service_->sync_point_manager());
    provider_ = std::make_unique<GmbVideoFramePoolContextProviderImpl>(service_.get(),
                                                                       buffer_manager_.get());
  }

  void TearDown() override {
    provider_.reset();
    buffer_manager_.reset();
    if (!gpu_main_.IsRunning()) {
      // The service goes as if on its stopped main thread, as the scheduler drops its tasks.
      base::internal::ScopedSetSequence as_gpu_main(gpu_main_sequence_);
      service_.reset();
      return;
    }
    RunOnGpuMain(base::BindOnce(
        [](GmbVideoFramePoolContextProviderImplTest* test) { test->service_.reset(); },
        base::Unretained(this)));
    gpu_main_.Stop();
  }

  void RunOnGpuMain(base::OnceClosure task) {
    ASSERT_TRUE(base::test::RunOn(gpu_main_.task_runner().get(), std::move(task)));
  }

  // Stops the GPU main thread, as the GPU process does at shutdown; its GL context is let go
  // first, as the driver keeps a context current on a thread that ended.
  void StopGpuMain() {
    RunOnGpuMain(base::BindOnce([] {
      if (gl::GLContext* current = gl::GLContext::GetCurrent()) current->ReleaseCurrent(nullptr);
    }));
    gpu_main_.Stop();
  }

  void LoseSharedContext() {
    RunOnGpuMain(base::BindOnce(
        [](GpuServiceImpl* service) {
          base::scoped_refptr<gpu::SharedContextState> state = service->GetContextState();
          ASSERT_NE(state, nullptr);
          state->MarkContextLost();
        },
        base::Unretained(service_.get())));
  }

  base::test::TaskEnvironment task_environment_;
  base::Thread io_thread_{"IO"};
  base::Thread gpu_main_{"GpuMain"};
  base::internal::SequenceId gpu_main_sequence_ = 0;
  std::unique_ptr<GpuServiceImpl> service_;
  weft::PendingReceiver<wire::GpuHost> host_receiver_;
  gpu::GpuMemoryBufferFactory buffer_factory_;
  std::unique_ptr<InProcessGpuMemoryBufferManager> buffer_manager_;
  std::unique_ptr<GmbVideoFramePoolContextProviderImpl> provider_;
};

TEST_F(GmbVideoFramePoolContextProviderImplTest, AContextMakesPlaneImagesOfItsBuffersAtOnce) {
  auto context = provider_->CreateContext(base::OnceClosure());
  std::unique_ptr<gfx::GpuMemoryBuffer> buffer = context->CreateGpuMemoryBuffer(
      gfx::Size(8, 4), gfx::BufferFormat::YUV_420_BIPLANAR, gfx::BufferUsage::SCANOUT);
  ASSERT_NE(buffer, nullptr);

  gpu::Mailbox mailbox;
  gpu::SyncToken sync_token;
  context->CreateSharedImage(buffer.get(), gfx::BufferPlane::Y, gfx::ColorSpace::CreateREC709(),
                             kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType, 0, mailbox,
                             sync_token);
  ASSERT_FALSE(mailbox.IsZero());
  ASSERT_TRUE(sync_token.HasData());
  base::WaitableEvent made;
  if (service_->sync_point_manager()->Wait(
          sync_token, gpu::SequenceId(), ~uint32_t{0},
          base::BindOnce(&base::WaitableEvent::Signal, base::Unretained(&made)))) {
    ASSERT_TRUE(made.TimedWait(kTimeout));
  }
  EXPECT_TRUE(service_->shared_image_manager()->HasImage(mailbox));

  context->DestroySharedImage(gpu::SyncToken(), mailbox);
  // The context's destruction waits for its images to go.
  context.reset();
  EXPECT_FALSE(service_->shared_image_manager()->HasImage(mailbox));
}

TEST_F(GmbVideoFramePoolContextProviderImplTest, APoolMakesFramesThroughAContext) {
  auto pool = media::RenderableGpuMemoryBufferVideoFramePool::Create(
      provider_->CreateContext(base::OnceClosure()));
  base::scoped_refptr<media::VideoFrame> frame =
      pool->MaybeCreateVideoFrame(gfx::Size(6, 4), gfx::ColorSpace::CreateREC709());
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->HasGpuMemoryBuffer());
  EXPECT_FALSE(frame->mailbox_holder(0).mailbox.IsZero());
  EXPECT_FALSE(frame->mailbox_holder(1).mailbox.IsZero());
  frame = nullptr;
  pool.reset();
}

TEST_F(GmbVideoFramePoolContextProviderImplTest, ALossIsToldOnceOnTheOwnersSequence) {
  std::atomic<int> losses{0};
  std::atomic<bool> on_owner_thread{false};
  const std::thread::id owner = std::this_thread::get_id();
  auto context = provider_->CreateContext(base::BindOnce(
      [](std::atomic<int>* losses, std::atomic<bool>* on_owner_thread, std::thread::id owner) {
        ++*losses;
        *on_owner_thread = std::this_thread::get_id() == owner;
      },
      &losses, &on_owner_thread, owner));
  LoseSharedContext();
  EXPECT_EQ(losses, 0) << "the loss is posted, not run on the GPU thread";
  ASSERT_TRUE(RunUntil([&] { return losses > 0; }));
  EXPECT_TRUE(on_owner_thread);

  context.reset();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(losses, 1);
}

// With the GPU main thread gone, the scheduler drops the context's tasks unrun: making and
// dropping it on the compositor thread still end, and the context, which could not be made,
// allocates nothing, so its pool makes no frames. No loss is told, which would only have the
// owner make another such context.
TEST_F(GmbVideoFramePoolContextProviderImplTest, AContextWhoseInitialisationIsDroppedMakesNothing) {
  StopGpuMain();
  base::Thread compositor("Compositor");
  ASSERT_TRUE(compositor.Start());
  std::atomic<int> losses{0};
  ASSERT_TRUE(base::test::RunOn(
      compositor.task_runner().get(),
      base::BindOnce(
          [](GmbVideoFramePoolContextProviderImpl* provider, std::atomic<int>* losses) {
            auto context = provider->CreateContext(
                base::BindOnce([](std::atomic<int>* losses) { ++*losses; }, losses));
            ASSERT_NE(context, nullptr);
            EXPECT_EQ(
                context->CreateGpuMemoryBuffer(gfx::Size(8, 4), gfx::BufferFormat::YUV_420_BIPLANAR,
                                               gfx::BufferUsage::SCANOUT),
                nullptr);
            auto pool = media::RenderableGpuMemoryBufferVideoFramePool::Create(std::move(context));
            EXPECT_EQ(pool->MaybeCreateVideoFrame(gfx::Size(6, 4), gfx::ColorSpace::CreateREC709()),
                      nullptr);
          },
          provider_.get(), &losses)));
  ASSERT_TRUE(base::test::RunOn(compositor.task_runner().get(), base::DoNothing()));
  EXPECT_EQ(losses, 0);
}

// A context that outlives the GPU main thread ends with its teardown dropped unrun, and still
// stops observing the shared context: a later loss reaches no freed context.
TEST_F(GmbVideoFramePoolContextProviderImplTest,
       AContextOutlivingTheGpuMainThreadLeavesNoObserver) {
  int losses = 0;
  auto context = provider_->CreateContext(base::BindOnce([](int* losses) { ++*losses; }, &losses));
  base::scoped_refptr<gpu::SharedContextState> state;
  RunOnGpuMain(base::BindOnce(
      [](GpuServiceImpl* service, base::scoped_refptr<gpu::SharedContextState>* state) {
        *state = service->GetContextState();
      },
      base::Unretained(service_.get()), &state));
  ASSERT_NE(state, nullptr);
  StopGpuMain();
  context.reset();
  {
    base::internal::ScopedSetSequence as_gpu_main(gpu_main_sequence_);
    state->MarkContextLost();
    state = nullptr;
  }
  task_environment_.RunUntilIdle();
  EXPECT_EQ(losses, 0);
}

TEST_F(GmbVideoFramePoolContextProviderImplTest, AContextDroppedBeforeALossNeverTellsIt) {
  int losses = 0;
  auto context =
      provider_->CreateContext(base::BindOnce([](int* losses) { ++*losses; }, &losses));
  context.reset();
  LoseSharedContext();
  task_environment_.RunUntilIdle();
  EXPECT_EQ(losses, 0);
}

}  // namespace
}  // namespace loom
