/*
 * Checks the GPU time traces of the renderer against a fake GL whose query results the tests
 * choose. Drawing a frame leaves timer queries pending; a later AddCompositeTimeTraces call reads
 * them and emits a begin event, a step for each query that took time, and an end event. The tests
 * therefore draw first, then set the query result, then ask for the traces and look them up in the
 * recorder. Recorded GL calls show where the queries were begun, ended and deleted.
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/stream_video_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/frame/quads/yuv_video_draw_quad.h"
#include "testing/display/gl_renderer_test_fixture.h"

namespace loom {
namespace {

using base::test::ScopedTraceRecorder;

// The query target that tells timer queries from other queries in the recorded BeginQueryEXT
// calls.
constexpr GLenum kTimeElapsed = 0x88BF;

class GLRendererTracesTest : public GLRendererTest {
 protected:
  void SetUp() override {
    // The capability is set before the renderer is made, so that it is there from construction on;
    // `draw_quads` is a member of the renderer and can only be set afterwards.
    context_->test_capabilities().timer_queries = true;
    MakeRenderer();
    renderer_->draw_quads = true;
  }

  // The timer queries begun so far.
  size_t TimerQueries() const {
    size_t count = 0;
    // The comparison adds 1 for a timer query and 0 for a query of another target.
    for (const auto& call : CallsAmong({"BeginQueryEXT"})) count += call.args[0] == kTimeElapsed;
    return count;
  }

  ScopedTraceRecorder recorder_{{TRACE_DISABLED_BY_DEFAULT("loom.gpu_composite_time")}};
};

TEST_F(GLRendererTracesTest, EachPresentationTracesOneFramesGPUTime) {
  DrawFrame();
  const size_t steps = TimerQueries();
  ASSERT_GE(steps, 1u);
  DrawFrame();
  // Both frames now have queries pending, the same number each, and neither has been traced.
  ASSERT_EQ(TimerQueries(), 2 * steps);

  // Every step took 3 ms on the GPU.
  gl().SetQueryResult(3'000'000, true);
  const base::TimeTicks ready = base::TimeTicks() + base::Seconds(100);
  renderer_->AddCompositeTimeTraces(ready);
  std::vector<ScopedTraceRecorder::Event> events = recorder_.FindEvents("Composite Time");
  // One event for each step, plus the begin and the end.
  ASSERT_EQ(events.size(), steps + 2);
  // The GPU reports durations, not times of day, so the start is counted back from `ready`: with
  // two steps it lies 6 ms earlier.
  const base::TimeTicks start = ready - base::Milliseconds(3) * static_cast<int>(steps);
  EXPECT_EQ(events.front().phase, TRACE_EVENT_PHASE_ASYNC_BEGIN);
  EXPECT_EQ(events.front().timestamp, start);
  EXPECT_EQ(events.back().phase, TRACE_EVENT_PHASE_ASYNC_END);
  EXPECT_EQ(events.back().timestamp, ready);
  // The id is the frame's milliseconds times its steps.
  EXPECT_EQ(events.front().id, events.back().id);
  for (size_t i = 1; i <= steps; ++i) {
    EXPECT_EQ(events[i].phase, TRACE_EVENT_PHASE_ASYNC_STEP_INTO);
    // Steps follow each other without gaps: the first begins at `start`, the second 3 ms later.
    EXPECT_EQ(events[i].timestamp, start + base::Milliseconds(3) * static_cast<int>(i - 1));
    EXPECT_TRUE(ScopedTraceRecorder::GetStringArg(events[i], "step").has_value());
  }
  const auto deletes = CallsAmong({"DeleteQueriesEXT"});
  ASSERT_FALSE(deletes.empty());
  // The first argument is the number of queries deleted, so one call deletes those of the first
  // frame and leaves the second frame's alone.
  EXPECT_EQ(deletes.back().args[0], static_cast<double>(steps));

  // The second frame's steps took no time: no step, the frame begins when it was ready.
  recorder_.Clear();
  gl().SetQueryResult(0, true);
  renderer_->AddCompositeTimeTraces(ready + base::Seconds(1));
  events = recorder_.FindEvents("Composite Time");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].timestamp, ready + base::Seconds(1));
  EXPECT_EQ(events[0].id, events[1].id);

  // No frame is left: nothing to trace.
  recorder_.Clear();
  renderer_->AddCompositeTimeTraces(ready + base::Seconds(2));
  EXPECT_TRUE(recorder_.FindEvents("Composite Time").empty());
}

// Appends a state with an identity transform, full opacity, no clip and source-over blending, so
// that a quad's rect is also its place in the target.
SharedQuadState* AddState(AggregatedRenderPass* pass, const gfx::Rect& rect) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, false, 1.0f,
                SkBlendMode::kSrcOver, 0);
  return state;
}

TEST_F(GLRendererTracesTest, EveryQuadDrawerTimesItsDrawUnderItsStepName) {
  const ResourceId image = Import(1);
  const ResourceId video = Import(2);
  const ResourceId y = Import(3);
  const ResourceId uv = Import(4);
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root =
      AddRenderPass(&passes, 1, gfx::Rect(kViewport), gfx::Rect(kViewport));
  root->has_transparent_background = true;
  // Front to back; drawn the other way round.
  AddSolidQuad(root, gfx::Rect(0, 0, 10, 10));
  const gfx::Rect tile(10, 0, 10, 10);
  root->CreateAndAppendDrawQuad<TileDrawQuad>()->SetAll(
      AddState(root, tile), tile, tile, false, image, gfx::RectF(0, 0, 10, 10), gfx::Size(10, 10),
      true, false, /*force_anti_aliasing_off=*/true);
  const float opacity[4] = {1, 1, 1, 1};
  // Two neighbouring quads of the same image: they are batched, so together they give one
  // "kTextureContentFlush" step.
  for (int x : {20, 30}) {
    const gfx::Rect rect(x, 0, 10, 10);
    root->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
        AddState(root, rect), rect, rect, false, image, true, gfx::PointF(0, 0), gfx::PointF(1, 1),
        SK_ColorTRANSPARENT, opacity, false, false, false, gfx::ProtectedVideoType::kClear);
  }
  const gfx::Rect stream(40, 0, 20, 10);
  // Only the left half of the rect is visible, which makes the drawer take its clipped path and
  // step name.
  root->CreateAndAppendDrawQuad<StreamVideoDrawQuad>()->SetNew(
      AddState(root, stream), stream, gfx::Rect(40, 0, 10, 10), video, gfx::Size(20, 10),
      gfx::PointF(0, 0), gfx::PointF(1, 1));
  const gfx::Rect yuv(60, 0, 8, 8);
  // The same resource for U and V means one interleaved chroma texture, and the invalid id means
  // no alpha plane.
  root->CreateAndAppendDrawQuad<YUVVideoDrawQuad>()->SetNew(
      AddState(root, yuv), yuv, yuv, false, gfx::RectF(0, 0, 8, 8), gfx::RectF(0, 0, 4, 4),
      gfx::Size(8, 8), gfx::Size(4, 4), y, uv, uv, kInvalidResourceId, gfx::ColorSpace(), 0.0f,
      1.0f, 8);
  gl().ClearCalls();
  renderer_->DecideRenderPassAllocationsForFrame(passes);
  renderer_->DrawFrame(&passes, 1.0f, kViewport, gfx::DisplayColorSpaces(), {});

  // Each step's query runs around its draw (or the clear that stands for it), and only there.
  bool open = false;
  int draws_in_step = 0;
  for (const auto& call : CallsAmong({"BeginQueryEXT", "EndQueryEXT", "DrawElements", "Clear"})) {
    if (call.name == "BeginQueryEXT" && call.args[0] == kTimeElapsed) {
      EXPECT_FALSE(open);
      open = true;
      draws_in_step = 0;
    } else if (call.name == "EndQueryEXT" && call.args[0] == kTimeElapsed) {
      EXPECT_TRUE(open);
      EXPECT_GE(draws_in_step, 1);
      open = false;
    } else if (open) {
      ++draws_in_step;
    }
  }
  EXPECT_FALSE(open);

  gl().SetQueryResult(2'000'000, true);
  renderer_->AddCompositeTimeTraces(base::TimeTicks() + base::Seconds(10));
  std::vector<std::string> steps;
  for (const auto& event : recorder_.FindEvents("Composite Time")) {
    if (event.phase != TRACE_EVENT_PHASE_ASYNC_STEP_INTO) continue;
    steps.push_back(ScopedTraceRecorder::GetStringArg(event, "step").value_or("?"));
  }
  // Six quads give five steps, because the texture quads share one. The order is the reverse of
  // that in which they were added.
  EXPECT_EQ(steps,
            (std::vector<std::string>{"kYuvVideoContent", "kStreamVideoContentClipped",
                                      "kTextureContentFlush", "kTiledContent", "kSolidColor"}));
}

}  // namespace
}  // namespace loom
