// A solid colour cleared by a scissor, or over the pass's whole backing, gives the pixels its
// draw gives, however much of the quad lies outside its pass.

#include <optional>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/settings/display_features.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display_embedder/gl_batch_test_scene.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
// Named: test files are compiled in batches, where file-local names must be unique.
namespace solid_color_clear_gl_test {
namespace {

using gl_batch_test::AddSceneTarget;
using gl_batch_test::ExpectSamePixels;
using gl_batch_test::kOutput;

// Where a quad lies in its target.
struct Place {
  const char* name;
  // An 8 x 5 quad this far from the target's origin...
  gfx::Vector2d offset;
  // ...or, from 0 up, the target grown by this much on every side.
  int cover = -1;
};

class SolidColorClearGLTest : public GLRendererGLTest {
 protected:
  // The output after drawing a quad placed by `place` into the root, or into a transparent
  // child pass the root shows through `filters`, with or without the fast clear.
  std::vector<RGBA> Draw(bool fast_clear, bool in_child_pass, const Place& place, SkColor color,
                         float opacity, const cc::FilterOperations& filters = {}) {
    base::test::ScopedFeatureList features;
    if (fast_clear) {
      features.InitAndEnableFeature(features::kFastSolidColorDraw);
    } else {
      features.InitAndDisableFeature(features::kFastSolidColorDraw);
    }
    MakeRenderer();
    AggregatedRenderPassList passes;
    AggregatedRenderPass* target = AddSceneTarget(&passes, in_child_pass, /*transparent=*/true);
    target->filters = filters;
    gfx::Rect rect(target->output_rect.origin() + place.offset, gfx::Size(8, 5));
    if (place.cover >= 0) {
      rect = target->output_rect;
      rect.Outset(place.cover);
    }
    SharedQuadState* state = target->CreateAndAppendSharedQuadState();
    state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, false, opacity,
                  SkBlendMode::kSrcOver, 0);
    target->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, color,
                                                                  /*anti_aliasing_off=*/true);
    DrawPasses(&passes, kOutput);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    return OutputPixels(kOutput);
  }
};

TEST_P(SolidColorClearGLTest, AQuadPastItsPassesEdgesIsClearedWhereItIsDrawn) {
  // The child pass is 30 x 26, the root 48 x 40.
  const Place cases[] = {
      {"left", {-3, 9}},         {"top", {17, -2}},       {"right child", {25, 9}},
      {"bottom child", {9, 23}}, {"right root", {43, 9}}, {"bottom root", {9, 37}},
      {"corner", {-4, -3}},
  };
  struct Paint {
    const char* name;
    SkColor color;
    float opacity;
  };
  const Paint paints[] = {{"opaque", 0xFF30A060, 1.0f},
                          {"translucent colour", 0x9030A060, 1.0f},
                          {"opacity", 0xFF30A060, 0.65f}};
  for (bool in_child_pass : {false, true}) {
    for (const Place& c : cases) {
      for (const Paint& paint : paints) {
        SCOPED_TRACE(testing::Message() << (in_child_pass ? "child pass, " : "root, ") << c.name
                                        << ", " << paint.name);
        const std::vector<RGBA> cleared = Draw(true, in_child_pass, c, paint.color, paint.opacity);
        const std::vector<RGBA> drawn = Draw(false, in_child_pass, c, paint.color, paint.opacity);
        ExpectSamePixels(cleared, drawn);
      }
    }
  }
}

// A colour over the whole pass clears the backing whole; past the pass, the backing stays
// transparent for filters that read beyond its edges.
TEST_P(SolidColorClearGLTest, AColourOverAWholePassGivesThePixelsOfItsDraw) {
  struct Filter {
    const char* name;
    std::optional<cc::FilterOperation> operation;
  };
  const Filter filters[] = {
      {"no filter", std::nullopt},
      {"blur", cc::FilterOperation::CreateBlurFilter(3.0f)},
      {"clamped blur",
       cc::FilterOperation::CreateBlurFilter(2.0f, cc::FilterOperation::TileMode::kClamp)},
      {"drop shadow", cc::FilterOperation::CreateDropShadowFilter(gfx::Point(4, 3), 2.0f,
                                                                  SkColorSetARGB(200, 0, 0, 0))},
      {"zoom", cc::FilterOperation::CreateZoomFilter(2.0f, 3)},
  };
  const Place places[] = {{"whole pass", {}, 0}, {"past every edge", {}, 2}};
  for (bool in_child_pass : {false, true}) {
    for (const Place& place : places) {
      for (const Filter& filter : filters) {
        // The root takes no filters.
        if (!in_child_pass && filter.operation) continue;
        for (SkColor color : {0xFF30A060, 0x9030A060}) {
          SCOPED_TRACE(testing::Message()
                       << (in_child_pass ? "child pass, " : "root, ") << place.name << ", "
                       << filter.name << ", " << std::hex << color);
          cc::FilterOperations operations;
          if (filter.operation) operations.Append(*filter.operation);
          const std::vector<RGBA> cleared =
              Draw(true, in_child_pass, place, color, 1.0f, operations);
          const std::vector<RGBA> drawn =
              Draw(false, in_child_pass, place, color, 1.0f, operations);
          ExpectSamePixels(cleared, drawn);
        }
      }
    }
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(SolidColorClearGLTest);

}  // namespace
}  // namespace solid_color_clear_gl_test
}  // namespace loom
