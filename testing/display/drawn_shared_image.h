/*
 * Gives display tests a shared image with known contents. The calling thread creates the image and
 * a sync token, then schedules a GPU task that is held behind that token, opens the image for
 * writing and runs the caller's drawing. The caller blocks on an event until the task reports that
 * it is done. Because of that wait, this must not be called on the GPU thread, where the task
 * could never start.
 */
#ifndef TESTING_DISPLAY_DRAWN_SHARED_IMAGE_H_
#define TESTING_DISPLAY_DRAWN_SHARED_IMAGE_H_

#include <cstdint>
#include <utility>

#include "gtest/gtest.h"
#include "loom/service/display/skia/skia_output_surface.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/run_on.h"
#include "platform/gpu/command_buffer/common/shared_image_usage.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_representation_skia.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_surface.h"
#include "testing/display/thread_skia_output_surface_dependency.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {

// A shared image the display's GPU side can read, as a client would lend it: made through the
// output surface's interface and drawn by `draw` on the GPU thread; its mailbox holds the token
// its creation is released behind.
inline gpu::MailboxHolder MakeDrawnSharedImage(SkiaOutputSurface* output, TestGpuThread* gpu,
                                               ThreadSkiaOutputSurfaceDependency* dependency,
                                               ResourceFormat format, const gfx::Size& size,
                                               base::OnceCallback<void(SkCanvas*)> draw) {
  gpu::SharedImageInterface* images = output->GetSharedImageInterface();
  const gpu::Mailbox mailbox = images->CreateSharedImage(
      format, size, gfx::ColorSpace::CreateSRGB(), kTopLeft_GrSurfaceOrigin, kPremul_SkAlphaType,
      gpu::SHARED_IMAGE_USAGE_DISPLAY, gpu::kNullSurfaceHandle);
  // Generated after the creation call, so that waiting for this token means the image exists. The
  // GPU task lists it as its dependency, since ProduceSkia has to find the mailbox.
  const gpu::SyncToken created = images->GenerateUnverifiedSyncToken();
  base::WaitableEvent filled;
  output->ScheduleGpuTaskForTesting(
      base::BindOnce(
          [](TestGpuThread* gpu, ThreadSkiaOutputSurfaceDependency* dependency,
             gpu::Mailbox mailbox, base::OnceCallback<void(SkCanvas*)> draw,
             base::WaitableEvent* filled) {
            gpu::SharedImageRepresentationFactory factory(gpu->shared_image_manager(), nullptr);
            auto skia = factory.ProduceSkia(mailbox, dependency->context_state());
            // ASSERT_TRUE leaves only the lambda. `filled` is then never signalled, so the failure
            // also shows up as a timed-out wait in the caller.
            ASSERT_TRUE(skia);
            // Nothing has been drawn into the new image yet, so the access has to allow uncleared
            // contents.
            auto write = skia->BeginScopedWriteAccess(
                1, SkSurfaceProps(), nullptr, nullptr,
                gpu::SharedImageRepresentationSkia::AllowUnclearedAccess::kYes);
            ASSERT_TRUE(write);
            std::move(draw).Run(write->surface()->getCanvas());
            // Marks the contents as defined once the drawing has run, and before the signal, so
            // the caller resumes with an image that counts as cleared.
            skia->SetCleared();
            filled->Signal();
          },
          gpu, dependency, mailbox, std::move(draw), &filled),
      {created});
  EXPECT_TRUE(filled.TimedWait(base::test::kThreadTimeout));
  constexpr uint32_t kTexture2D = 0x0DE1;  // GL_TEXTURE_2D
  // The token stands for the creation only; the drawing is covered by the wait above.
  return gpu::MailboxHolder(mailbox, created, kTexture2D);
}

}  // namespace loom

#endif  // TESTING_DISPLAY_DRAWN_SHARED_IMAGE_H_
