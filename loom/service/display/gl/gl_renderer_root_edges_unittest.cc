// What the GL renderer does around its root pass: the overdraw counter it reports, the
// framebuffer it binds again after a copy and how far a backdrop read reaches past its viewport.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/base/trace_event/trace_event.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/gl/gl_bindings.h"
#include "testing/display/gl_renderer_test_fixture.h"

namespace loom {
namespace {

class GLRendererRootEdgesTest : public GLRendererTest {
 protected:
  // Draws a root pass of `size` over one quad, and a child pass shown in it; `copy_root` or
  // `copy_child` puts a copy request on that pass.
  void DrawRootAndChild(const gfx::Size& size, bool copy_root = false, bool copy_child = false) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 2, gfx::Rect(10, 10), gfx::Rect(10, 10));
    AddSolidQuad(child, gfx::Rect(10, 10));
    if (copy_child) child->copy_requests.push_back(Request());
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(size), gfx::Rect(size));
    AddRenderPassQuad(root, gfx::Rect(10, 10), 2);
    AddSolidQuad(root, gfx::Rect(size));
    if (copy_root) root->copy_requests.push_back(Request());
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, size, gfx::DisplayColorSpaces(), {});
  }

  static std::unique_ptr<CopyOutputRequest> Request() {
    return std::make_unique<CopyOutputRequest>(CopyOutputRequest::ResultFormat::RGBA,
                                               CopyOutputRequest::ResultDestination::kSystemMemory,
                                               base::DoNothing());
  }
};

// The "GPU Overdraw" counter is the samples the root pass drew, in percent of its surface's
// pixels; a surface whose pixel count does not fit an int is divided by the largest int.
TEST_F(GLRendererRootEdgesTest, OverdrawCounterIsTheSamplesDrawnInPercentOfTheRootSurface) {
  const struct {
    gfx::Size surface;
    GLuint64 samples;
    double percent;
  } cases[] = {
      {gfx::Size(100, 100), 15000, 150.0},
      {gfx::Size(40, 25), 1000, 100.0},
      {gfx::Size(50000, 50000), 2147483647, 100.0},
  };
  context_->test_capabilities().occlusion_query = true;
  base::test::ScopedTraceRecorder traces({TRACE_DISABLED_BY_DEFAULT("loom.overdraw")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.surface.ToString());
    MakeRenderer();
    gl().SetQueryResult(c.samples, true);
    traces.Clear();
    DrawRootAndChild(c.surface);
    context_->test_support().RunSignals();
    const std::vector<base::test::ScopedTraceRecorder::Event> events =
        traces.FindEvents("GPU Overdraw");
    ASSERT_EQ(events.size(), 1u) << "one query, over the root pass only";
    EXPECT_DOUBLE_EQ(
        base::test::ScopedTraceRecorder::GetDoubleArg(events[0], "value").value_or(-1),
        c.percent);
  }
}

// A copy of the root pass binds the output surface's framebuffer again, for the root's drawing
// that follows; a copy of another pass leaves the binding to that pass's next bind.
TEST_F(GLRendererRootEdgesTest, OnlyARootCopyBindsTheOutputFramebufferAgain) {
  const struct {
    const char* what;
    bool copy_root;
    bool copy_child;
    size_t output_binds;
  } cases[] = {
      {"no copy", false, false, 1},
      {"root copy", true, false, 2},
      {"child copy", false, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeRenderer();
    output_->log.clear();
    DrawRootAndChild(kViewport, c.copy_root, c.copy_child);
    EXPECT_EQ(std::count(output_->log.begin(), output_->log.end(), "BindFramebuffer"),
              static_cast<std::ptrdiff_t>(c.output_binds));
  }
}

// The backdrop of a quad with backdrop filters is read within the viewport grown by the filters'
// pixel movement, truncated to whole pixels: a drop shadow 2 pixels off with a 0.3 deviation
// moves 2.9 pixels and reaches 2 pixels further. The root, drawn at half scale into a 50-pixel
// viewport, shows a quad that reaches past it.
TEST_F(GLRendererRootEdgesTest, BackdropFiltersGrowTheViewportByTheirTruncatedMovement) {
  const struct {
    int offset;
    float deviation;
    double read_size;
  } cases[] = {
      {0, 0.1f, 50},
      {2, 0.3f, 52},
      {3, 0.0f, 53},
  };
  const gfx::Rect root_rect(100, 100);
  const gfx::Rect quad_rect(120, 120);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset + 3 * c.deviation);
    MakeRenderer();
    output_->mutable_capabilities().output_surface_origin = gfx::SurfaceOrigin::kTopLeft;
    renderer_->draw_quads = true;
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 2, quad_rect, quad_rect);
    AddSolidQuad(child, quad_rect);
    child->backdrop_filters.Append(
        cc::FilterOperation::CreateDropShadowFilter(gfx::Point(c.offset, 0), c.deviation, 0));
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, root_rect, root_rect);
    AddRenderPassQuad(root, quad_rect, 2);
    // Blended in the shader, against a copy of the backdrop.
    root->shared_quad_state_list.back()->blend_mode = SkBlendMode::kMultiply;
    AddSolidQuad(root, root_rect);
    gl().ClearCalls();
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, gfx::Size(50, 50), gfx::DisplayColorSpaces(), {});
    const std::vector<TestGLES2Interface::Call> copies = gl().CallsNamed("CopyTexImage2D");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ((std::vector<double>{copies[0].args[3], copies[0].args[4], copies[0].args[5],
                                   copies[0].args[6]}),
              (std::vector<double>{0, 0, c.read_size, c.read_size}));
  }
}

}  // namespace
}  // namespace loom
