/*
 * Drives the renderer through the fixture's GL context. One test checks the pixels, GL state and
 * swaps left by two successive frames; the other waits for a resource used by a frame to come back
 * to the child that lent it.
 */
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/run_on.h"
#include "platform/base/time/time.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
namespace {

constexpr base::TimeDelta kRendererTimeout = base::test::kThreadTimeout;
constexpr gfx::Size kSize(16, 16);

TEST_P(GLRendererGLTest, AFrameClearsTheOutputAndSwapsIt) {
  DrawFrame();
  renderer_->SwapBuffers(DirectRenderer::SwapFrameData());
  // Paint over what the renderer left; the next frame clears it again.
  output_->BindFramebuffer();
  gl()->ClearColor(1, 0, 0, 1);
  gl()->Clear(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(OutputPixel(3, 3), (RGBA{255, 0, 0, 255}));

  DrawFrame();
  EXPECT_EQ(OutputPixel(3, 3), (RGBA{0, 0, 0, 0}));
  GLint blend = 1;
  // `blend` starts at 1, so the check passes only if the query writes 0 over it.
  gl()->GetIntegerv(GL_BLEND, &blend);
  EXPECT_EQ(blend, 0);
  GLint viewport[4] = {};
  gl()->GetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], kSize.width());
  EXPECT_EQ(viewport[3], kSize.height());
  renderer_->SwapBuffers(DirectRenderer::SwapFrameData());
  ASSERT_EQ(output_->swapped_sizes.size(), 2u);
  EXPECT_EQ(output_->swapped_sizes[1], kSize);
  EXPECT_FALSE(renderer_->IsContextLost());
}

TEST_P(GLRendererGLTest, AResourceReadByAFrameGoesBackOnceTheFramesQueryPasses) {
  const ResourceId image = ImportBlankImage(kSize, /*read_lock_fences=*/true);
  DrawFrame({image});
  gl()->Flush();
  const base::TimeTicks deadline = base::TimeTicks::Now() + kRendererTimeout;
  // The return depends on GPU progress, so the loop keeps declaring an empty set of used resources
  // until the provider hands the image back. The deadline turns a missing return into a failed
  // assertion instead of a hang.
  while (returned_.empty() && base::TimeTicks::Now() < deadline) {
    provider_->DeclareUsedResourcesFromChild(child_, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(returned_.size(), 1u);
  EXPECT_EQ(returned_[0].id, ResourceId::FromUnsafeValue(1));
  EXPECT_FALSE(returned_[0].lost);
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererGLTest);

}  // namespace
}  // namespace loom
