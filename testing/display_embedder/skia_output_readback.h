/*
 * Copies pixels from a Skia output's device into a bitmap by posting a task to the GPU thread and
 * blocking the caller until it signals.
 */
#ifndef TESTING_DISPLAY_EMBEDDER_SKIA_OUTPUT_READBACK_H_
#define TESTING_DISPLAY_EMBEDDER_SKIA_OUTPUT_READBACK_H_

#include "gtest/gtest.h"
#include "loom/service/display_embedder/skia_output_surface_impl.h"
#include "loom/service/display_embedder/skia_output_surface_impl_on_gpu.h"
#include "platform/base/bind.h"
#include "platform/base/synchronization/waitable_event.h"
#include "platform/base/test/task_environment.h"
#include "platform/gfx/geometry/size.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_surface.h"

namespace loom {

// The top `size` of what the Skia output's device holds, read on its GPU thread once that has
// run every task scheduled before.
inline SkBitmap ReadSkiaOutput(SkiaOutputSurfaceImpl* output, const gfx::Size& size) {
  SkBitmap pixels;
  // The memory is allocated before the task is posted because readPixels fills existing memory and
  // allocates none.
  EXPECT_TRUE(pixels.tryAllocPixels(SkImageInfo::MakeN32Premul(size.width(), size.height())));
  base::WaitableEvent read;
  output->ScheduleGpuTaskForTesting(
      base::BindOnce(
          [](SkiaOutputSurfaceImplOnGpu* impl_on_gpu, SkBitmap* pixels, base::WaitableEvent* read) {
            auto paint = impl_on_gpu->output_device()->BeginScopedPaint(false);
            // Reading starts at the device's pixel (0, 0), so a size smaller than the device gives
            // its top left corner.
            EXPECT_TRUE(paint && paint->sk_surface()->readPixels(pixels->pixmap(), 0, 0));
            read->Signal();
          },
          output->impl_on_gpu_for_testing(), &pixels, &read),
      {});
  // This blocks the calling thread, so calling from the GPU thread would keep the task from
  // running until the wait timed out.
  EXPECT_TRUE(read.TimedWait(base::test::kThreadTimeout));
  return pixels;
}

}  // namespace loom

#endif  // TESTING_DISPLAY_EMBEDDER_SKIA_OUTPUT_READBACK_H_
