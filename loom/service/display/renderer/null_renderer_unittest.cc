/*
 * Takes the renderer through two frames, each with a child pass shown in a root pass and a copy
 * request on both, and checks what it leaves behind. A frame goes through allocation, drawing and
 * swap in that order. Drawing must empty the pass list, keep no allocation for the child pass and
 * answer both copy requests with an empty result before DrawFrame returns.
 */
#include "loom/service/display/renderer/null_renderer.h"

#include <memory>
#include <utility>

#include "gtest/gtest.h"
#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "platform/base/bind.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "testing/display/fake_output_surface.h"
#include "testing/display/render_pass_test_util.h"

namespace loom {
namespace {

// The callback keeps the raw `result` pointer, so the variable it points to must outlive the
// request.
std::unique_ptr<CopyOutputRequest> CopyRequestInto(std::unique_ptr<CopyOutputResult>* result) {
  return std::make_unique<CopyOutputRequest>(
      CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
      base::BindOnce([](std::unique_ptr<CopyOutputResult>* out,
                        std::unique_ptr<CopyOutputResult> in) { *out = std::move(in); },
                     result));
}

TEST(NullRendererTest, AcceptsEveryFrameDrawsNothingAndAnswersCopiesEmpty) {
  RendererSettings settings;
  // Switched on so that the check after Initialize shows the renderer turning partial swap down,
  // not just following the setting.
  settings.partial_swap_enabled = true;
  DebugRendererSettings debug_settings;
  FakeOutputSurface output;
  output.mutable_capabilities().skips_draw = true;
  OverlayProcessorStub overlay_processor;
  NullRenderer renderer(&settings, &debug_settings, &output, nullptr, &overlay_processor);
  renderer.Initialize();
  EXPECT_FALSE(renderer.use_partial_swap());
  renderer.SetVisible(true);

  std::unique_ptr<CopyOutputResult> child_copy;
  std::unique_ptr<CopyOutputResult> root_copy;
  // The second round shows that a swap leaves the renderer ready for another frame.
  for (int frame = 0; frame < 2; ++frame) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(50, 50), gfx::Rect(50, 50));
    AddSolidQuad(child, gfx::Rect(50, 50));
    child->copy_requests.push_back(CopyRequestInto(&child_copy));
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 2, gfx::Rect(100, 100), gfx::Rect(100, 100));
    AddRenderPassQuad(root, gfx::Rect(50, 50), 1);
    root->copy_requests.push_back(CopyRequestInto(&root_copy));

    renderer.DecideRenderPassAllocationsForFrame(passes);
    renderer.DrawFrame(&passes, 1.0f, gfx::Size(100, 100), gfx::DisplayColorSpaces(), {});
    EXPECT_TRUE(passes.empty());
    EXPECT_FALSE(
        renderer.HasAllocatedResourcesForTesting(AggregatedRenderPassId::FromUnsafeValue(1)));
    // ASSERT stops the test here, since the next line dereferences the result.
    ASSERT_TRUE(child_copy);
    EXPECT_TRUE(child_copy->IsEmpty());
    ASSERT_TRUE(root_copy);
    EXPECT_TRUE(root_copy->IsEmpty());
    // Cleared so that the next frame cannot pass on this frame's answers.
    child_copy.reset();
    root_copy.reset();

    DirectRenderer::SwapFrameData swap_data;
    swap_data.latency_info.resize(2);
    renderer.SwapBuffers(std::move(swap_data));
  }
}

}  // namespace
}  // namespace loom
