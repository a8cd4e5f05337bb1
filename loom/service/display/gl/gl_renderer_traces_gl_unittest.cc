// Composite-time traces from the software rasteriser's own timer queries.

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/gl/gl_context.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
namespace {

using base::test::ScopedTraceRecorder;

constexpr gfx::Size kTracesOutput(32, 32);

class GLRendererTracesGLTest : public GLRendererGLTest {
 protected:
  // The category is disabled by default, so it has to be named here to be recorded. As a member,
  // the recorder is in place before the test body draws.
  ScopedTraceRecorder recorder_{{TRACE_DISABLED_BY_DEFAULT("loom.gpu_composite_time")}};
};

TEST_P(GLRendererTracesGLTest, AFramesDrawsAreTimedByTheGPUAndTracedWhenItIsReady) {
  // Timer queries are optional in GL, so a context without the extension skips the test instead of
  // failing it.
  if (!gl::GLContext::GetCurrent()->HasExtension("GL_EXT_disjoint_timer_query")) {
    GTEST_SKIP() << "No timer queries here: GL_EXT_disjoint_timer_query is missing";
  }
  SkBitmap pixels;
  ASSERT_TRUE(pixels.tryAllocN32Pixels(8, 8));
  pixels.eraseColor(SK_ColorGREEN);
  const ResourceId image = ImportImage(pixels);

  AggregatedRenderPassList passes;
  AggregatedRenderPass* root =
      AddRenderPass(&passes, 1, gfx::Rect(kTracesOutput), gfx::Rect(kTracesOutput));
  root->has_transparent_background = true;
  // The half-transparent red quad is added first and so lies in front of the tile that covers the
  // same 8x8 pixels.
  AddSolidQuad(root, gfx::Rect(0, 0, 8, 8), {}, SkColorSetARGB(0x80, 0xFF, 0, 0));
  const gfx::Rect tile(0, 0, 8, 8);
  SharedQuadState* state = root->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), tile, tile, gfx::MaskFilterInfo(), std::nullopt, false, 1.0f,
                SkBlendMode::kSrcOver, 0);
  root->CreateAndAppendDrawQuad<TileDrawQuad>()->SetAll(
      state, tile, tile, false, image, gfx::RectF(0, 0, 8, 8), gfx::Size(8, 8), true, false,
      /*force_anti_aliasing_off=*/true);
  DrawPasses(&passes, kTracesOutput);

  // The results are read, which waits for the draws; the queries are then gone.
  const base::TimeTicks ready = base::TimeTicks() + base::Seconds(100);
  // `ready` is an arbitrary fixed time handed in as the presentation time, so the end event can be
  // compared with it exactly.
  renderer_->AddCompositeTimeTraces(ready);
  const std::vector<ScopedTraceRecorder::Event> events = recorder_.FindEvents("Composite Time");
  // Only the begin and end events are certain. How long real draws take is unknown, so the number
  // of steps between them is not checked.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front().phase, TRACE_EVENT_PHASE_ASYNC_BEGIN);
  // The begin may equal `ready`, as it does when no step took measurable time.
  EXPECT_LE(events.front().timestamp, ready);
  EXPECT_EQ(events.back().phase, TRACE_EVENT_PHASE_ASYNC_END);
  EXPECT_EQ(events.back().timestamp, ready);
  // Steps that took measurable time appear in drawing order, back to front.
  const std::vector<std::string> drawn = {"kTiledContent", "kSolidColor"};
  auto next = drawn.begin();
  // The first and last events are the begin and the end, so only those between them carry a step
  // name.
  for (size_t i = 1; i + 1 < events.size(); ++i) {
    const std::string step = ScopedTraceRecorder::GetStringArg(events[i], "step").value_or("?");
    // The search resumes after the last match, so a step may be missing but not repeated or out of
    // order. A lone "kSolidColor" passes; "kSolidColor" followed by "kTiledContent" runs to the
    // end and fails.
    next = std::find(next, drawn.end(), step);
    ASSERT_NE(next, drawn.end()) << step << " out of order";
    ++next;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererTracesGLTest);

}  // namespace
}  // namespace loom
