/*
 * Proves that handing layers over with std::move does not empty the caller's vector, which matters
 * because the caller still needs them afterwards.
 */
#include "loom/service/display/overlays/overlay_processor_on_gpu.h"

#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/gpu/command_buffer/service/display_compositor_memory_and_task_controller_on_gpu.h"
#include "platform/gpu/command_buffer/service/shared_image/shared_image_manager.h"

namespace loom {
namespace {

TEST(OverlayProcessorOnGpuTest, ScheduledLayersStayWithTheCaller) {
  gpu::SharedImageManager shared_image_manager;
  gpu::DisplayCompositorMemoryAndTaskControllerOnGpu controller(
      nullptr, nullptr, nullptr, &shared_image_manager, nullptr, gpu::GpuPreferences(),
      gpu::GpuDriverBugWorkarounds(), gpu::GpuFeatureInfo());
  OverlayProcessorOnGpu processor(&controller);

  std::vector<DCLayerOverlay> overlays(2);
  overlays[0].z_order = -1;
  overlays[1].z_order = 2;
  processor.ScheduleOverlays(std::move(overlays));
  // Reading the vector after std::move is intended: the move is only a cast, and ScheduleOverlays
  // takes nothing. The differing z_order values also show that the order is kept.
  ASSERT_EQ(overlays.size(), 2u);
  EXPECT_EQ(overlays[0].z_order, -1);
  EXPECT_EQ(overlays[1].z_order, 2);
}

}  // namespace
}  // namespace loom
