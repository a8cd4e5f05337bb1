/*
 * Checks the frame-level behaviour of the GL renderer: the state it sets, what it clears and
 * discards, scissoring, visibility, context loss and the return of fenced resources. The tests run
 * against a fake GL that records its calls. Most set capabilities or settings, make the renderer,
 * clear the recorded calls and only then act, so that calls made during construction do not count.
 * The expected lists are compared whole, so both the order of calls and the absence of others are
 * checked.
 */
#include "loom/service/display/gl/gl_renderer.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/gl/gl_bindings.h"
#include "testing/display/gl_renderer_test_fixture.h"

namespace loom {
namespace {

using Call = TestGLES2Interface::Call;

TEST_F(GLRendererTest, AFrameWaitsOnItsResourcesSetsTheAssumedStateAndClears) {
  MakeRenderer();
  const ResourceId a = Import(1);
  const ResourceId b = Import(2);
  gl().ClearCalls();
  DrawFrame({.resources = {a, b}});

  const std::vector<Call> expected = {
      {"BeginBatchReadAccessSharedImageTALVENOR", {}},
      // Both waits go in before any state is set or anything drawn.
      {"WaitSyncTokenTALVENOR", {}},
      {"WaitSyncTokenTALVENOR", {}},
      {"Disable", {GL_DEPTH_TEST}},
      {"Disable", {GL_CULL_FACE}},
      {"ColorMask", {1, 1, 1, 1}},
      {"BlendFunc", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
      {"ActiveTexture", {GL_TEXTURE0}},
      {"Disable", {GL_STENCIL_TEST}},
      {"Enable", {GL_BLEND}},
      {"Disable", {GL_SCISSOR_TEST}},
      {"Scissor", {0, 0, 0, 0}},
      {"Viewport", {0, 0, 100, 100}},
      {"ClearColor", {0, 0, 0, 0}},
      {"ClearStencil", {0}},
      {"Clear", {GL_COLOR_BUFFER_BIT}},
      {"Disable", {GL_BLEND}},
      {"EndBatchReadAccessSharedImageTALVENOR", {}},
  };
  // DiscardFramebufferEXT is asked for but not expected: without the capability the clear must go
  // without a discard.
  EXPECT_EQ(CallsAmong({"BeginBatchReadAccessSharedImageTALVENOR", "WaitSyncTokenTALVENOR",
                        "Disable", "Enable", "ColorMask", "BlendFunc", "ActiveTexture", "Scissor",
                        "Viewport", "ClearColor", "ClearStencil", "Clear", "DiscardFramebufferEXT",
                        "EndBatchReadAccessSharedImageTALVENOR"}),
            expected);
  // The backbuffer is ensured before the framebuffer is bound, and each happens once.
  EXPECT_EQ(output_->log, (std::vector<std::string>{"EnsureBackbuffer", "BindFramebuffer"}));
}

// Transparency picks the clear colour, and overdraw feedback adds the stencil buffer to the clear.
// Feedback also forces a clear on an opaque root, which otherwise needs none.
TEST_F(GLRendererTest, ClearDependsOnTransparencyAndOverdrawFeedback) {
  struct Case {
    bool transparent;
    bool overdraw_feedback;
    std::vector<Call> expected;
  };
  const Case cases[] = {
      {true, false, {{"ClearColor", {0, 0, 0, 0}}, {"Clear", {GL_COLOR_BUFFER_BIT}}}},
      // An opaque root is drawn over entirely: nothing to clear.
      {false, false, {{"ClearColor", {0, 0, 1, 1}}}},
      {false,
       true,
       {{"ClearColor", {0, 0, 1, 1}}, {"Clear", {GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}}}},
      {true,
       true,
       {{"ClearColor", {0, 0, 0, 0}}, {"Clear", {GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.transparent << c.overdraw_feedback);
    // Each case makes a new renderer, with the debug setting changed beforehand.
    debug_settings_.show_overdraw_feedback = c.overdraw_feedback;
    MakeRenderer();
    // Set on the output after MakeRenderer and before the frame that needs the stencil buffer.
    output_->mutable_capabilities().supports_stencil = true;
    gl().ClearCalls();
    DrawFrame({.transparent = c.transparent});
    EXPECT_EQ(CallsAmong({"ClearColor", "Clear"}), c.expected);
    // One Enable is for blending, as in a plain frame; overdraw feedback brings one more.
    EXPECT_EQ(gl().CallsNamed("Enable").size(), c.overdraw_feedback ? 2u : 1u);
  }
}

TEST_F(GLRendererTest, APreservedRootIsNeitherClearedNorDiscarded) {
  settings_.should_clear_root_render_pass = false;
  // The discard is made available on purpose, so that its absence below comes from the setting and
  // not from a missing capability.
  context_->test_capabilities().discard_framebuffer = true;
  MakeRenderer();
  gl().ClearCalls();
  DrawFrame();
  // Not even the clear colour is set; of these calls only the viewport remains.
  EXPECT_EQ(CallsAmong({"Viewport", "ClearColor", "Clear", "DiscardFramebufferEXT"}),
            (std::vector<Call>{{"Viewport", {0, 0, 100, 100}}}));
}

TEST_F(GLRendererTest, AFullClearDiscardsTheAttachmentOfTheOutputsFramebuffer) {
  for (const bool default_framebuffer : {true, false}) {
    SCOPED_TRACE(default_framebuffer);
    context_->test_capabilities().discard_framebuffer = true;
    MakeRenderer();
    output_->mutable_capabilities().uses_default_gl_framebuffer = default_framebuffer;
    gl().ClearCalls();
    DrawFrame();
    // GL names the colour buffer differently by framebuffer: GL_COLOR_EXT for the default one,
    // GL_COLOR_ATTACHMENT0 for a framebuffer object. The 1 in the expected call is the number of
    // attachments.
    const double attachment = default_framebuffer ? GL_COLOR_EXT : GL_COLOR_ATTACHMENT0;
    EXPECT_EQ(gl().CallsNamed("DiscardFramebufferEXT"),
              (std::vector<Call>{{"DiscardFramebufferEXT", {GL_FRAMEBUFFER, 1, attachment}}}));
  }
}

TEST_F(GLRendererTest, APartialFrameClearsWithinItsDamageFlippedToTheWindow) {
  settings_.partial_swap_enabled = true;
  context_->test_capabilities().post_sub_buffer = true;
  MakeRenderer();
  ASSERT_TRUE(renderer_->use_partial_swap());
  // A full frame is drawn and swapped first, and its calls are then cleared, so that only the
  // partial frame is compared.
  DrawFrame();
  Swap();
  gl().ClearCalls();
  DrawFrame({.damage = gfx::Rect(10, 20, 30, 40)});
  // Damage is measured from the top and the scissor from the bottom. The damage ends at 20 + 40 =
  // 60 in a viewport 100 high, so its scissor begins at y = 100 - 60 = 40. The scissor is set
  // before the clear, which would otherwise wipe pixels outside the damage.
  EXPECT_EQ(CallsAmong({"Enable", "Scissor", "Clear"}),
            (std::vector<Call>{{"Enable", {GL_BLEND}},
                               {"Scissor", {0, 0, 0, 0}},
                               {"Enable", {GL_SCISSOR_TEST}},
                               {"Scissor", {10, 40, 30, 40}},
                               {"Clear", {GL_COLOR_BUFFER_BIT}}}));
}

// The renderer remembers the scissor state, so repeating a rect, enabling what SetScissorTestRect
// has already enabled, or disabling twice reaches GL only once. Six calls here come to four.
TEST_F(GLRendererTest, ScissorStateCallsGLOnlyOnChange) {
  MakeRenderer();
  gl().ClearCalls();
  renderer_->SetScissorTestRect(gfx::Rect(1, 2, 3, 4));
  renderer_->SetScissorTestRect(gfx::Rect(1, 2, 3, 4));
  renderer_->EnsureScissorTestEnabled();
  renderer_->SetScissorTestRect(gfx::Rect(5, 6, 7, 8));
  renderer_->EnsureScissorTestDisabled();
  renderer_->EnsureScissorTestDisabled();
  EXPECT_EQ(gl().calls(), (std::vector<Call>{{"Enable", {GL_SCISSOR_TEST}},
                                             {"Scissor", {1, 2, 3, 4}},
                                             {"Scissor", {5, 6, 7, 8}},
                                             {"Disable", {GL_SCISSOR_TEST}}}));
}

// Hiding discards the backbuffer, releases the shader compiler and frees the caches once; showing
// ensures the backbuffer again. The first "EnsureBackbuffer" and "visible" entries date from
// before the hide.
TEST_F(GLRendererTest, HidingDropsTheBackbufferAndTheVisibilityToken) {
  MakeRenderer();
  gl().ClearCalls();
  renderer_->SetVisible(false);
  renderer_->SetVisible(true);
  EXPECT_EQ(output_->log, (std::vector<std::string>{"EnsureBackbuffer", "DiscardBackbuffer",
                                                    "EnsureBackbuffer"}));
  EXPECT_EQ(gl().CallNames(), std::vector<std::string>{"ReleaseShaderCompiler"});
  EXPECT_EQ(cache_controller_->log,
            (std::vector<std::string>{"visible", "not visible", "visible"}));
  EXPECT_EQ(cache_controller_->caches_freed, 1);
  renderer_.reset();
  // Destroying a renderer that is still visible gives up its visibility through a separate
  // shutdown path.
  EXPECT_EQ(cache_controller_->log.back(), "not visible during shutdown");
}

// Both ways of ending a frame are tried on the same renderer, since a skipped swap must release
// the context as a real one does.
TEST_F(GLRendererTest, TheContextIsBusyFromAFrameUntilItsSwapOrSkip) {
  MakeRenderer();
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    DrawFrame();
    // Twice the idle delay passes with the frame still open, and no cache may be freed in that
    // time.
    task_runner_->FastForwardBy(ContextCacheController::kIdleCleanupDelay * 2);
    EXPECT_EQ(cache_controller_->caches_freed, 0);
    if (skip) {
      renderer_->SwapBuffersSkipped();
    } else {
      Swap();
    }
    // The idle delay counts from the end of the frame, and one full delay is enough for a single
    // cleanup.
    task_runner_->FastForwardBy(ContextCacheController::kIdleCleanupDelay);
    EXPECT_EQ(cache_controller_->caches_freed, 1);
    // The counter is reset so that the second pass starts from zero.
    cache_controller_->caches_freed = 0;
  }
}

TEST_F(GLRendererTest, ContextLossIsTheResetStatus) {
  MakeRenderer();
  EXPECT_FALSE(renderer_->IsContextLost());
  // No renderer call comes between the two checks, so the status is asked for anew and not
  // remembered from the first.
  gl().SetAnswer("GetGraphicsResetStatusKHR", GL_GUILTY_CONTEXT_RESET_KHR);
  EXPECT_TRUE(renderer_->IsContextLost());
}

TEST_F(GLRendererTest, AFencedResourceGoesBackOnlyOnceTheFramesQueryHasPassed) {
  context_->test_capabilities().sync_query = true;
  MakeRenderer();
  const ResourceId fenced = Import(1, /*read_lock_fences=*/true);
  // The query is held unfinished, as if the GPU were still reading the resource.
  gl().SetQueryResult(0, /*available=*/false);
  DrawFrame({.resources = {fenced}});
  EXPECT_EQ(gl().CallsNamed("BeginQueryEXT").size(), 1u);
  EXPECT_EQ(gl().CallsNamed("EndQueryEXT").size(), 1u);

  // The child declares that it uses nothing, which would return the resource at once were it not
  // for its fence.
  provider_->DeclareUsedResourcesFromChild(child_, {});
  EXPECT_TRUE(returned_.empty());
  gl().SetQueryResult(0, /*available=*/true);
  // Nothing calls back when the query passes: the resource goes back when the declaration is
  // repeated and the fence tested again.
  provider_->DeclareUsedResourcesFromChild(child_, {});
  ASSERT_EQ(returned_.size(), 1u);
  EXPECT_EQ(returned_[0].id, ResourceId::FromUnsafeValue(1));
}

// The `sync_query` capability is left unset, so there is no query to poll. The recorded calls are
// cleared after the frame, which shows that Finish comes from testing the fence and not from
// drawing.
TEST_F(GLRendererTest, WithoutSyncQueriesTheFenceFinishesTheContextWhenTested) {
  MakeRenderer();
  const ResourceId fenced = Import(1, /*read_lock_fences=*/true);
  DrawFrame({.resources = {fenced}});
  gl().ClearCalls();
  provider_->DeclareUsedResourcesFromChild(child_, {});
  EXPECT_EQ(returned_.size(), 1u);
  EXPECT_EQ(gl().CallsNamed("Finish").size(), 1u);
}

}  // namespace
}  // namespace loom
