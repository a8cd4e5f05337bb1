/*
 * Measures two costs of drawing, how often pixels are drawn over and how long the GPU takes, and
 * reports them as trace events. For overdraw, the stencil buffer counts the fragments drawn at
 * each pixel, an overlay picks out pixels by that count, and an occlusion query yields a
 * percentage once its result is signalled. For time, the queue of timer queries is read back one
 * frame at a time. Both have their own trace category, and each also depends on the context's
 * support for its kind of query.
 */
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "loom/service/display/gl/gl_renderer.h"
#include "platform/base/bind.h"
#include "platform/base/numerics/clamped_math.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/gpu/command_buffer/client/context_support.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/skia/sk_color.h"

namespace loom {

namespace {

constexpr char kOverdrawCategory[] = TRACE_DISABLED_BY_DEFAULT("loom.overdraw");
constexpr char kCompositeTimeCategory[] = TRACE_DISABLED_BY_DEFAULT("loom.gpu_composite_time");

// How often a pixel was drawn, as the colour laid over it.
struct OverdrawColor {
  // OpenGL compares the reference with the stored count, in that order, so GL_LESS with 4 passes
  // where 4 is less than the count. A pixel therefore matches one entry at most, and one drawn
  // once or not at all matches none.
  GLenum stencil_function;
  GLint reference;
  SkColor color;
};
constexpr OverdrawColor kOverdrawColors[] = {
    {GL_EQUAL, 2, SkColorSetARGB(47, 0, 0, 255)},  // Twice: blue.
    {GL_EQUAL, 3, SkColorSetARGB(47, 0, 255, 0)},  // Three times: green.
    {GL_EQUAL, 4, SkColorSetARGB(63, 255, 0, 0)},  // Four times: light red.
    {GL_LESS, 4, SkColorSetARGB(127, 255, 0, 0)},  // Five or more times: red.
};

}  // namespace

bool GLRenderer::OverdrawTracingEnabled() {
  bool enabled = false;
  TRACE_EVENT_CATEGORY_GROUP_ENABLED(kOverdrawCategory, &enabled);
  // Only the root pass is measured, as the maximum it is held against is the size of a single
  // surface.
  return enabled && use_occlusion_query_ &&
         current_frame().current_render_pass == current_frame().root_render_pass;
}

// Every drawn fragment adds one to its pixel's count.
void GLRenderer::SetupOverdrawFeedback() {
  gl_->StencilFunc(GL_ALWAYS, 1, 0xffffffff);
  // Only the last operation, for fragments that pass the stencil and depth tests, changes the
  // count. GL_INCR stops at the largest stencil value instead of wrapping to zero, so a heavily
  // drawn pixel stays in the highest class.
  gl_->StencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  gl_->StencilMask(0xffffffff);
}

void GLRenderer::FinishDrawingQuadList() {
  // Work still held back has to reach GL before the query ends, or its samples would be missing
  // from the count.
  IssuePendingClear();
  FlushPendingQuads();
  EndQuadBackdropRun();
  // Zero means that no query was started for this pass.
  if (!overdraw_query_id_) return;
  // A product too large for an int makes the value invalid instead of wrapping;
  // ProcessOverdrawFeedback tests for that.
  base::CheckedNumeric<int> maximum = current_surface_size().width();
  maximum *= current_surface_size().height();
  gl_->EndQueryEXT(GL_SAMPLES_PASSED_ARB);
  if (context_support_) {
    // The result arrives later, so the callback carries its own copy of the query id, and the weak
    // pointer drops the call if the renderer is gone by then.
    context_support_->SignalQuery(
        overdraw_query_id_,
        base::BindOnce(&GLRenderer::ProcessOverdrawFeedback, weak_ptr_factory_.GetWeakPtr(),
                       maximum, overdraw_query_id_));
  }
  overdraw_query_id_ = 0;
}

// Reports samples as a percentage of the surface's pixels: 30000 samples on 200 x 100 pixels give
// 150. An invalid maximum is replaced by the largest int, which also keeps the divisor from being
// zero in that case.
void GLRenderer::ProcessOverdrawFeedback(base::CheckedNumeric<int> maximum, uint32_t query) {
  GLuint overdraw = 0;
  gl_->GetQueryObjectuivEXT(query, GL_QUERY_RESULT_EXT, &overdraw);
  gl_->DeleteQueriesEXT(1, &query);
  const double divisor = maximum.IsValid() ? maximum.ValueOrDie() : 2147483647;
  TRACE_COUNTER1(kOverdrawCategory, "GPU Overdraw", overdraw * 100.0 / divisor);
}

void GLRenderer::FlushOverdrawFeedback(const gfx::Rect& output_rect) {
  // The overlay must not add to the counts it tests, or each draw would shift the classes for the
  // next.
  gl_->StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  EnsureScissorTestDisabled();
  SetBlendEnabled(true);
  PrepareGeometry(kSharedBinding);
  SetUseProgram(ProgramKey::DebugBorder(), gfx::ColorSpace::CreateSRGB(),
                CurrentRenderPassColorSpace());
  gfx::Transform render_matrix;
  // Maps the square from -0.5 to 0.5 onto output_rect: for a rect at (10, 20) of 200 x 100, the
  // centre goes to (110, 70) and x runs from 10 to 210.
  render_matrix.Translate(0.5 * output_rect.width() + output_rect.x(),
                          0.5 * output_rect.height() + output_rect.y());
  render_matrix.Scale(output_rect.width(), output_rect.height());
  SetShaderMatrix(current_frame().projection_matrix * render_matrix);
  for (const OverdrawColor& entry : kOverdrawColors) {
    gl_->StencilFunc(entry.stencil_function, entry.reference, 0xffffffff);
    // With the feedback hidden the four draws still run, in a transparent colour; the stencil test
    // picks their pixels either way.
    SetShaderColor(debug_settings_->show_overdraw_feedback ? entry.color : SK_ColorTRANSPARENT,
                   1.0f);
    gl_->DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  }
}

bool GLRenderer::CompositeTimeTracingEnabled() {
  bool enabled = false;
  TRACE_EVENT_CATEGORY_GROUP_ENABLED(kCompositeTimeCategory, &enabled);
  return enabled && use_timer_query_;
}

// Turns the oldest frame's timer queries into one asynchronous trace ending when the frame
// was ready, each step as long as the GPU spent on it.
void GLRenderer::AddCompositeTimeTraces(base::TimeTicks ready_timestamp) {
  // Tracing switched on during a frame leaves no marker to start from.
  if (timer_queries_.empty()) return;
  // The front entry is the marker that opens the frame. The loop below stops at the next entry
  // whose query is zero and leaves it in place for the following call.
  timer_queries_.pop_front();
  struct Step {
    base::TimeDelta elapsed;
    std::string name;
  };
  std::vector<Step> steps;
  std::vector<GLuint> queries;
  base::TimeTicks start = ready_timestamp;
  while (!timer_queries_.empty() && timer_queries_.front().query != 0) {
    GLuint64 elapsed_ns = 0;
    gl_->GetQueryObjectui64vEXT(timer_queries_.front().query, GL_QUERY_RESULT_EXT, &elapsed_ns);
    // Whole microseconds: 999 ns becomes zero, and such a step is left out of the trace below,
    // though its query is still deleted.
    const base::TimeDelta elapsed = base::Microseconds(static_cast<int64_t>(elapsed_ns / 1000));
    // The name is moved out before the entry is popped; the query id beside it is untouched and
    // still read on the next line.
    steps.push_back({elapsed, std::move(timer_queries_.front().name)});
    queries.push_back(timer_queries_.front().query);
    timer_queries_.pop_front();
    // Only durations are known, so the start is found by going back from the end: steps of 2 ms
    // and 3 ms before a frame ready at 100 ms start at 95 ms.
    start -= elapsed;
  }
  if (!queries.empty()) gl_->DeleteQueriesEXT(static_cast<GLsizei>(queries.size()), queries.data());
  // The id is the length in whole milliseconds times the number of queries, so 5 ms over two
  // queries gives 10. Begin, steps and end have to carry the same id to form one trace.
  const int64_t trace_id =
      (ready_timestamp - start).InMilliseconds() * static_cast<int64_t>(queries.size());
  TRACE_EVENT_ASYNC_BEGIN_WITH_TIMESTAMP0(kCompositeTimeCategory, "Composite Time",
                                          TRACE_ID_LOCAL(trace_id), start);
  // The steps are laid end to end in queue order, each beginning where the one before it ended: at
  // 95 ms and 97 ms in the example above.
  base::TimeTicks now = start;
  for (const Step& step : steps) {
    if (step.elapsed.is_zero()) continue;
    TRACE_EVENT_ASYNC_STEP_INTO_WITH_TIMESTAMP0(kCompositeTimeCategory, "Composite Time",
                                                TRACE_ID_LOCAL(trace_id), step.name.c_str(), now);
    now += step.elapsed;
  }
  TRACE_EVENT_ASYNC_END_WITH_TIMESTAMP0(kCompositeTimeCategory, "Composite Time",
                                        TRACE_ID_LOCAL(trace_id), ready_timestamp);
}

}  // namespace loom
