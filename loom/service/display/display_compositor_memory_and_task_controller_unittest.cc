#include "loom/service/display/display_compositor_memory_and_task_controller.h"

#include <memory>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {
namespace {

constexpr base::TimeDelta kTimeout = base::Seconds(10);

// The GPU service's side as a Skia display sees it, over a test GPU thread.
class ThreadDependency : public SkiaOutputSurfaceDependency {
 public:
  explicit ThreadDependency(TestGpuThread* gpu) : gpu_(gpu) {}
  std::unique_ptr<gpu::SingleTaskSequence> CreateSequence() override {
    return gpu_->executor()->CreateSequence();
  }
  gpu::SharedImageManager* GetSharedImageManager() override {
    return gpu_->shared_image_manager();
  }
  gpu::SyncPointManager* GetSyncPointManager() override { return gpu_->sync_point_manager(); }
  const gpu::GpuDriverBugWorkarounds& GetGpuDriverBugWorkarounds() override {
    return workarounds_;
  }
  base::scoped_refptr<gpu::SharedContextState> GetSharedContextState() override {
    return context_state_;
  }
  const gpu::GpuPreferences& GetGpuPreferences() override {
    return gpu_->executor()->gpu_preferences();
  }
  const gpu::GpuFeatureInfo& GetGpuFeatureInfo() override {
    return gpu_->executor()->gpu_feature_info();
  }
  gpu::raster::GrShaderCache* GetGrShaderCache() override { return nullptr; }
  VulkanContextProvider* GetVulkanContextProvider() override { return nullptr; }
  DawnContextProvider* GetDawnContextProvider() override { return nullptr; }
  gpu::MailboxManager* GetMailboxManager() override { return &mailbox_manager_; }
  gpu::ImageFactory* GetGpuImageFactory() override { return nullptr; }
  bool IsOffscreen() override { return true; }
  gpu::SurfaceHandle GetSurfaceHandle() override { return gpu::kNullSurfaceHandle; }
  base::scoped_refptr<gl::GLSurface> CreateGLSurface(
      base::WeakPtr<gpu::ImageTransportSurfaceDelegate>, gl::GLSurfaceFormat) override {
    return nullptr;
  }
  base::ScopedClosureRunner CacheGLSurface(gl::GLSurface*) override {
    return base::ScopedClosureRunner();
  }
  void PostTaskToClientThread(base::OnceClosure) override {}
  void ScheduleGrContextCleanup() override {}
  void ScheduleDelayedGPUTaskFromGPUThread(base::OnceClosure) override {}
  void DidCreateAcceleratedSurfaceChildWindow(gpu::SurfaceHandle, gpu::SurfaceHandle) override {}
  void RegisterDisplayContext(gpu::DisplayContext*) override {}
  void UnregisterDisplayContext(gpu::DisplayContext*) override {}
  void DidLoseContext(gpu::error::ContextLostReason, const GURL&) override {}
  base::TimeDelta GetGpuBlockedTimeSinceLastSwap() override { return base::TimeDelta(); }
  bool NeedsSupportForExternalStencil() override { return false; }

 private:
  TestGpuThread* const gpu_;
  const gpu::GpuDriverBugWorkarounds workarounds_;
  gpu::MailboxManager mailbox_manager_;
  const base::scoped_refptr<gpu::SharedContextState> context_state_ =
      base::MakeRefCounted<gpu::SharedContextState>(
          nullptr, nullptr, nullptr, false, gpu::SharedContextState::ContextLostCallback(),
          gpu::GrContextType::kGL, nullptr, false);
};

TEST(DisplayCompositorMemoryAndTaskControllerTest, GpuSideIsMadeAndDestroyedOnTheGpuSequence) {
  TestGpuThread gpu;
  for (const bool skia : {true, false}) {
    SCOPED_TRACE(skia);
    auto controller =
        skia ? std::make_unique<DisplayCompositorMemoryAndTaskController>(
                   std::make_unique<ThreadDependency>(&gpu))
             : std::make_unique<DisplayCompositorMemoryAndTaskController>(gpu.executor(), nullptr);
    // The constructor waited for the GPU side.
    ASSERT_NE(controller->controller_on_gpu(), nullptr);
    EXPECT_FALSE(controller->controller_on_gpu()->command_buffer_id().is_null());
    EXPECT_EQ(controller->shared_image_interface() != nullptr, skia);
    controller.reset();
  }
}

TEST(DisplayCompositorMemoryAndTaskControllerTest, SharedImagesAreMadeInOrderOnTheSequence) {
  TestGpuThread gpu;
  DisplayCompositorMemoryAndTaskController controller(std::make_unique<ThreadDependency>(&gpu));
  gpu::SharedImageInterface* images = controller.shared_image_interface();
  const gpu::Mailbox mailbox = images->CreateSharedImage(
      static_cast<ResourceFormat>(0), gfx::Size(2, 2), gfx::ColorSpace(),
      kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType, gpu::SHARED_IMAGE_USAGE_DISPLAY,
      gpu::kNullSurfaceHandle);
  const gpu::SyncToken created = images->GenerateUnverifiedSyncToken();
  // A task waiting on the token finds the image.
  base::WaitableEvent checked;
  bool found = false;
  controller.gpu_task_scheduler()->ScheduleGpuTask(
      base::BindOnce(
          [](gpu::SharedImageManager* manager, const gpu::Mailbox& mailbox, bool* found,
             base::WaitableEvent* checked) {
            *found = manager->HasImage(mailbox);
            checked->Signal();
          },
          gpu.shared_image_manager(), mailbox, &found, &checked),
      {created});
  ASSERT_TRUE(checked.TimedWait(kTimeout));
  EXPECT_TRUE(found);
  EXPECT_TRUE(gpu.sync_point_manager()->IsSyncTokenReleased(created));
  // A destruction waiting on a token nobody will release still happens.
  images->DestroySharedImage(
      gpu::SyncToken(gpu::CommandBufferNamespace::kInProcess,
                     gpu::CommandBufferId::FromUnsafeValue(~uint64_t{0}), 5),
      mailbox);
  const gpu::SyncToken destroyed = images->GenerateUnverifiedSyncToken();
  base::WaitableEvent gone;
  controller.gpu_task_scheduler()->ScheduleGpuTask(
      base::BindOnce(&base::WaitableEvent::Signal, base::Unretained(&gone)), {destroyed});
  ASSERT_TRUE(gone.TimedWait(kTimeout));
  EXPECT_FALSE(gpu.shared_image_manager()->HasImage(mailbox));
}

}  // namespace
}  // namespace loom
