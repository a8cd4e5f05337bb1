/*
 * Runs the GLES2 context holder over test GL and support objects. The tests cover the options Skia
 * receives, the attachment that lasts from construction to destruction, and the trace event and
 * log message the holder emits. Each test builds its own fakes, declared before the holder so that
 * they outlive it.
 */
#include "gpu/skia_bindings/grcontext_for_gles2_interface.h"

#include <gtest/gtest.h>

#include "platform/base/test/scoped_log_capture.h"
#include "platform/base/trace_event/trace_recorder.h"
#include "testing/gpu/test_context_support.h"
#include "testing/gpu/test_gles2_interface.h"

namespace skia_bindings {
namespace {

// The two limits differ, so a swap of the neighbouring `size_t` parameters would fail the first
// test.
constexpr size_t kCacheBytes = 96 * 1024 * 1024;
constexpr size_t kGlyphBytes = 2 * 1024 * 1024;

TEST(GrContextForGLES2InterfaceTest, MakesTheContextWithTheChosenOptionsAndHandsItOver) {
  loom::TestGLES2Interface gl;
  loom::TestContextSupport support;
  gpu::Capabilities capabilities;
  // Turned on so that the matching option below shows that capabilities reach Skia.
  capabilities.avoid_stencil_buffers = true;
  GrContextForGLES2Interface context(&gl, &support, capabilities, kCacheBytes, kGlyphBytes,
                                     /*support_bilerp_from_glyph_atlas=*/true);
  GrDirectContext* gr = context.gr_context();
  ASSERT_NE(gr, nullptr);
  EXPECT_EQ(support.gr_context(), gr);
  EXPECT_EQ(gr->getResourceCacheLimit(), kCacheBytes);
  const GrContextOptions& options = gr->threadSafeProxy()->options();
  EXPECT_EQ(options.fGlyphCacheTextureMaximumBytes, kGlyphBytes);
  EXPECT_TRUE(options.fAvoidStencilBuffers);
  EXPECT_FALSE(options.fAllowPathMaskCaching);
  EXPECT_TRUE(options.fSharpenMipmappedTextures);
  // The options hold the holder's address, so the holder must stay where it was built; its copying
  // is deleted.
  EXPECT_EQ(options.fShaderErrorHandler, &context);
  EXPECT_EQ(options.fInternalMultisampleCount, 0);
  EXPECT_TRUE(options.fAllowBilerpFromGlyphAtlas);
}

TEST(GrContextForGLES2InterfaceTest, LossAbandonsAndDestructionDetachesTheContext) {
  loom::TestGLES2Interface gl;
  loom::TestContextSupport support;
  auto context = std::make_unique<GrContextForGLES2Interface>(&gl, &support, gpu::Capabilities(),
                                                              kCacheBytes, kGlyphBytes, false);
  // Loss must not drop the reference: the abandoned context is still queried here and still known
  // to the support.
  context->AbandonOnContextLoss();
  EXPECT_TRUE(context->gr_context()->abandoned());
  // Still owned and still attached until destroyed.
  EXPECT_EQ(support.gr_context(), context->gr_context());
  context.reset();
  EXPECT_EQ(support.gr_context(), nullptr);
}

TEST(GrContextForGLES2InterfaceTest, FreeingResourcesIsTraced) {
  loom::TestGLES2Interface gl;
  loom::TestContextSupport support;
  GrContextForGLES2Interface context(&gl, &support, gpu::Capabilities(), kCacheBytes, kGlyphBytes,
                                     false);
  base::trace_event::TraceRecorder* recorder = base::trace_event::TraceRecorder::GetInstance();
  // The recorder is shared by the process, so earlier events are cleared; enabling it only after
  // construction leaves the single event of the call below.
  recorder->Clear();
  recorder->Enable({"gpu"});
  context.FreeGpuResources();
  recorder->Disable();
  const auto events = recorder->TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "GrContext::freeGpuResources");
  EXPECT_EQ(events[0].category_group, "gpu");
}

TEST(GrContextForGLES2InterfaceTest, ShaderErrorsAreLoggedWithTheirSource) {
  loom::TestGLES2Interface gl;
  loom::TestContextSupport support;
  GrContextForGLES2Interface context(&gl, &support, gpu::Capabilities(), kCacheBytes, kGlyphBytes,
                                     false);
  base::test::ScopedLogCapture logs;
  // Called directly, as the test needs the message's format rather than a failing shader.
  context.compileError("void main() {}", "0:1: oops");
  EXPECT_TRUE(
      logs.Contains("Skia shader compilation error\n------------------------\nvoid main() "
                    "{}\nErrors:\n0:1: oops"));
}

}  // namespace
}  // namespace skia_bindings
