/*
 * Checks that a constructed controller has a working GPU side in both its Skia and GL forms, and
 * that shared image requests take effect in the order they were made. The second test makes
 * requests on its own thread and observes the results through tasks scheduled behind sync tokens.
 * Events signalled by those tasks decide when the test may look.
 */
#include "loom/service/display/display_compositor_memory_and_task_controller.h"

#include <memory>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "testing/display/thread_skia_output_surface_dependency.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {
namespace {

constexpr base::TimeDelta kTimeout = base::test::kThreadTimeout;

TEST(DisplayCompositorMemoryAndTaskControllerTest, GpuSideIsMadeAndDestroyedOnTheGpuSequence) {
  TestGpuThread gpu;
  // Both constructors run against the same GPU thread, one controller after the other; the GL form
  // gets a null image factory.
  for (const bool skia : {true, false}) {
    SCOPED_TRACE(skia);
    auto controller =
        skia ? std::make_unique<DisplayCompositorMemoryAndTaskController>(
                   std::make_unique<ThreadSkiaOutputSurfaceDependency>(&gpu))
             : std::make_unique<DisplayCompositorMemoryAndTaskController>(gpu.executor(), nullptr);
    // The constructor waited for the GPU side.
    ASSERT_NE(controller->controller_on_gpu(), nullptr);
    EXPECT_FALSE(controller->controller_on_gpu()->command_buffer_id().is_null());
    // Holds in both directions: the Skia form must have the interface and the GL form must not.
    EXPECT_EQ(controller->shared_image_interface() != nullptr, skia);
    controller.reset();
  }
}

TEST(DisplayCompositorMemoryAndTaskControllerTest, SharedImagesAreMadeInOrderOnTheSequence) {
  TestGpuThread gpu;
  DisplayCompositorMemoryAndTaskController controller(
      std::make_unique<ThreadSkiaOutputSurfaceDependency>(&gpu));
  gpu::SharedImageInterface* images = controller.shared_image_interface();
  const gpu::Mailbox mailbox = images->CreateSharedImage(
      static_cast<ResourceFormat>(0), gfx::Size(2, 2), gfx::ColorSpace(),
      kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType, gpu::SHARED_IMAGE_USAGE_DISPLAY,
      gpu::kNullSurfaceHandle);
  // Taken after the creation request, so its release implies that the creation has run.
  const gpu::SyncToken created = images->GenerateUnverifiedSyncToken();
  // A task waiting on the token finds the image.
  base::WaitableEvent checked;
  // Written on the GPU thread and read here only after `checked` is signalled, which orders the
  // two accesses.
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
  // Taken after the destruction request, so the task waiting on it runs once the destruction is
  // done, and the mailbox must be gone by then.
  const gpu::SyncToken destroyed = images->GenerateUnverifiedSyncToken();
  base::WaitableEvent gone;
  controller.gpu_task_scheduler()->ScheduleGpuTask(
      base::BindOnce(&base::WaitableEvent::Signal, base::Unretained(&gone)), {destroyed});
  ASSERT_TRUE(gone.TimedWait(kTimeout));
  EXPECT_FALSE(gpu.shared_image_manager()->HasImage(mailbox));
}

}  // namespace
}  // namespace loom
