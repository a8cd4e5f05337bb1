/*
 * Tests a GL output surface against recording fakes: the GL calls, swaps and client events it
 * causes are logged, and each test compares those logs with what it asked of the surface. The
 * fixture binds a surface to a recording client and gives it a first size before each test body
 * runs. Tests that need other context capabilities build the surface again. Completions arrive
 * only when a test runs the pending signals, so the state before and after them can be checked
 * separately.
 */
#include "loom/service/display_embedder/gl_output_surface.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loom/service/display/display_compositor_memory_and_task_controller.h"
#include "platform/base/bind.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/test/task_environment.h"
#include "testing/display_embedder/recording_context_provider_for_testing.h"
#include "testing/gpu/test_gpu_thread.h"

namespace loom {
namespace {

class GLOutputSurfaceTest : public testing::Test {
 protected:
  void SetUp() override { MakeSurface(gpu::Capabilities()); }
  // The surface goes first, while the provider it was built on and the dependency handed to that
  // provider still exist.
  void TearDown() override {
    surface_.reset();
    provider_ = nullptr;
    dependency_.reset();
  }

  // May be called again within a test. The old surface is destroyed before its provider is
  // replaced, and the new provider starts with empty logs, so counts never include calls made
  // through an earlier surface.
  void MakeSurface(const gpu::Capabilities& caps) {
    surface_.reset();
    provider_ = base::MakeRefCounted<RecordingProvider>(&gpu_, dependency_.get(), caps);
    surface_ = std::make_unique<GLOutputSurface>(provider_, nullptr);
    surface_->BindToClient(&client_);
    // Tests rely on this size: 20x10 is what the resize and swap size expectations look for.
    surface_->Reshape(gfx::Size(20, 10), 1.0f, gfx::ColorSpace(), gfx::BufferFormat::RGBA_8888,
                      false);
  }

  size_t CallsNamed(const char* name) const { return provider_->gl.CallsNamed(name).size(); }

  base::test::TaskEnvironment task_environment_;
  TestGpuThread gpu_;
  // Built from gpu_'s executor, so it must stay declared after gpu_.
  std::unique_ptr<DisplayCompositorMemoryAndTaskController> dependency_ =
      std::make_unique<DisplayCompositorMemoryAndTaskController>(gpu_.executor(), nullptr);
  base::scoped_refptr<RecordingProvider> provider_;
  RecordingClient client_;
  std::unique_ptr<GLOutputSurface> surface_;
};

TEST_F(GLOutputSurfaceTest, CapabilitiesComeFromTheContext) {
  gpu::Capabilities caps;
  caps.num_stencil_bits = 8;
  caps.num_surface_buffers = 3;
  caps.max_texture_size = 4096;
  caps.surface_origin = gfx::SurfaceOrigin::kTopLeft;
  caps.gpu_vsync = true;
  MakeSurface(caps);
  const OutputSurface::Capabilities& result = surface_->capabilities();
  EXPECT_TRUE(result.supports_stencil);
  // One less than the number of buffers: 3 buffers allow 2 pending swaps.
  EXPECT_EQ(result.pending_swap_params.default_limit, 2);
  EXPECT_EQ(result.max_render_target_size, 4096);
  EXPECT_EQ(result.output_surface_origin, gfx::SurfaceOrigin::kTopLeft);
  EXPECT_TRUE(result.supports_gpu_vsync);
  EXPECT_FALSE(result.supports_dc_layers);
}

TEST_F(GLOutputSurfaceTest, SwapTakesThePathOfItsFrame) {
  struct Case {
    const char* name;
    std::optional<gfx::Rect> partial_swap_rect;
    std::vector<gfx::Rect> content_bounds;
    const char* path;
  };
  // The first case sets both a partial rectangle and content bounds, which pins the precedence:
  // the partial swap wins. Bounds count only without a rectangle, and a frame with neither takes
  // the plain swap.
  const Case cases[] = {
      {"partial", gfx::Rect(1, 1, 2, 2), {gfx::Rect(0, 0, 1, 1)}, "PartialSwapBuffers"},
      {"bounds", std::nullopt, {gfx::Rect(0, 0, 1, 1)}, "SwapWithBounds"},
      {"plain", std::nullopt, {}, "Swap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case so that the size check below proves one frame makes exactly one swap.
    provider_->support.swaps.clear();
    OutputSurfaceFrame frame;
    frame.partial_swap_rect = c.partial_swap_rect;
    frame.content_bounds = c.content_bounds;
    surface_->SwapBuffers(std::move(frame));
    ASSERT_EQ(provider_->support.swaps.size(), 1u);
    EXPECT_EQ(provider_->support.swaps[0].first, c.path);
  }
}

TEST_F(GLOutputSurfaceTest, SwapFlagsFollowTheVSyncCallback) {
  // Swaps an empty frame and returns the flags recorded with it; the log is cleared first, so
  // entry 0 is this swap.
  auto swap_flags = [&] {
    provider_->support.swaps.clear();
    surface_->SwapBuffers(OutputSurfaceFrame());
    return provider_->support.swaps.at(0).second;
  };
  EXPECT_EQ(swap_flags(), 0u);
  // The callback does nothing, as only its presence matters: it turns the flags from 0 to 1, and
  // the empty callback below turns them back.
  surface_->SetUpdateVSyncParametersCallback(
      base::BindRepeating([](base::TimeTicks, base::TimeDelta) {}));
  EXPECT_EQ(swap_flags(), 1u);
  surface_->SetUpdateVSyncParametersCallback({});
  EXPECT_EQ(swap_flags(), 0u);
}

TEST_F(GLOutputSurfaceTest, OnlyTheFirstDrawRectangleOfAFrameIsSent) {
  surface_->SetDrawRectangle(gfx::Rect(0, 0, 5, 5));
  // Differs from the first rectangle, yet the count stays at 1: a later rectangle in the same
  // frame is dropped, not merged or resent.
  surface_->SetDrawRectangle(gfx::Rect(1, 1, 5, 5));
  EXPECT_EQ(CallsNamed("SetDrawRectangleTALVENOR"), 1u);
  surface_->SwapBuffers(OutputSurfaceFrame());
  surface_->SetDrawRectangle(gfx::Rect(1, 1, 5, 5));
  EXPECT_EQ(CallsNamed("SetDrawRectangleTALVENOR"), 2u);
  // No swap separates this from the rectangle just sent, so the third call shows that a reshape
  // also lets a new rectangle through.
  surface_->Reshape(gfx::Size(4, 4), 1.0f, gfx::ColorSpace(), gfx::BufferFormat::RGBA_8888, false);
  surface_->SetDrawRectangle(gfx::Rect(1, 1, 2, 2));
  EXPECT_EQ(CallsNamed("SetDrawRectangleTALVENOR"), 3u);
}

TEST_F(GLOutputSurfaceTest, CompletionAcksThenReportsSizeAndPresentation) {
  surface_->SetNeedsSwapSizeNotifications(true);
  surface_->SwapBuffers(OutputSurfaceFrame());
  // The swap alone tells the client nothing; all three events wait for the signals.
  EXPECT_TRUE(client_.events.empty());
  provider_->support.RunSignals();
  EXPECT_EQ(client_.events, (std::vector<std::string>{"ack", "size 20x10", "presented"}));
}

TEST_F(GLOutputSurfaceTest, CompletionAfterDestructionDoesNothing) {
  surface_->SwapBuffers(OutputSurfaceFrame());
  // The fixture's own reference keeps the provider alive, so the pending completion can still be
  // run after the surface is gone.
  surface_.reset();
  provider_->support.RunSignals();
  EXPECT_TRUE(client_.events.empty());
}

TEST_F(GLOutputSurfaceTest, GpuFencesOnlyWithSupport) {
  // The default capabilities lack fence support, and 0 stands for no fence.
  EXPECT_EQ(surface_->UpdateGpuFence(), 0u);
  gpu::Capabilities caps;
  caps.gpu_fence = true;
  caps.use_gpu_fences_for_overlay_planes = true;
  MakeSurface(caps);
  const uint32_t first = surface_->UpdateGpuFence();
  const uint32_t second = surface_->UpdateGpuFence();
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, first);
  // The second update destroyed the first fence, leaving one alive; destroying the surface
  // releases that one, which brings the count to 2.
  ASSERT_EQ(CallsNamed("DestroyGpuFenceTALVENOR"), 1u);
  EXPECT_EQ(provider_->gl.CallsNamed("DestroyGpuFenceTALVENOR")[0].args[0], first);
  surface_.reset();
  EXPECT_EQ(CallsNamed("DestroyGpuFenceTALVENOR"), 2u);
}

TEST_F(GLOutputSurfaceTest, ReshapeResizesTheContext) {
  const auto resizes = provider_->gl.CallsNamed("ResizeTALVENOR");
  // The single resize comes from the Reshape in MakeSurface.
  ASSERT_EQ(resizes.size(), 1u);
  EXPECT_EQ(resizes[0].args[0], 20);
  EXPECT_EQ(resizes[0].args[1], 10);
  surface_->BindFramebuffer();
  // Framebuffer 0 is the context's default one; the last call is taken, since earlier binds may be
  // logged too.
  EXPECT_EQ(provider_->gl.CallsNamed("BindFramebuffer").back().args,
            (std::vector<double>{GL_FRAMEBUFFER, 0}));
}

}  // namespace
}  // namespace loom
