// What the renderer works out once a pass for its solid colours (colour conversion, colour
// matrix, device transform, the last colour converted) holds for that pass alone, and a pass
// kept across frames is read in the space it is drawn in: a renderer that has drawn other
// frames draws each frame as a fresh one does.

#include <vector>

#include "gtest/gtest.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/gfx/display_color_spaces.h"
#include "platform/skia/sk_m44.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display_embedder/gl_batch_test_scene.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
// Named: test files are compiled in batches, where file-local names must be unique.
namespace solid_color_pass_gl_test {
namespace {

using gl_batch_test::ExpectSamePixels;
using gl_batch_test::kChildId;
using gl_batch_test::kChildRect;
using gl_batch_test::kOutput;
using gl_batch_test::kRootId;

// One frame's colour settings.
struct Frame {
  const char* name;
  gfx::ColorSpace root;
  SkM44 color_matrix;
  // The child pass's colour space, so that the passes differ when the root's does not.
  gfx::ColorSpace child = gfx::ColorSpace::CreateSRGB();
};

// The same colours in both passes, on whole pixels and off them, opaque and translucent, so
// that anything one pass kept would show in the other.
void AddQuads(AggregatedRenderPass* pass) {
  struct Quad {
    gfx::Vector2dF offset;
    SkColor color;
  };
  const Quad quads[] = {{{1, 2}, 0xFF30A060},   {{9, 2}, 0x9030A060},  {{1.5f, 10.25f}, 0x9030A060},
                        {{12, 11}, 0xFFC02040}, {{3, 17}, 0xFFC02040}, {{14.75f, 18}, 0x80104080}};
  for (const Quad& quad : quads) {
    const gfx::Rect rect(6, 5);
    gfx::Transform transform;
    transform.Translate(pass->output_rect.x() + quad.offset.x(),
                        pass->output_rect.y() + quad.offset.y());
    SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
    state->SetAll(transform, rect, rect, gfx::MaskFilterInfo(), std::nullopt, false, 1.0f,
                  SkBlendMode::kSrcOver, 0);
    pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, quad.color,
                                                                false);
  }
  // One untransformed quad, which takes the pass's own device transform.
  const gfx::Rect rect(pass->output_rect.x() + 20, pass->output_rect.y() + 3, 7, 4);
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, false, 1.0f,
                SkBlendMode::kSrcOver, 0);
  pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, rect, rect, 0x9030A060, false);
}

class SolidColorPassGLTest : public GLRendererGLTest {
 protected:
  // Draws a transparent child pass and the opaque root showing it, each holding `AddQuads`,
  // with `frame`'s settings, and returns the output.
  std::vector<RGBA> Draw(const Frame& frame) {
    gfx::DisplayColorSpaces spaces;
    spaces.SetOutputColorSpaceAndBufferFormat(gfx::ContentColorUsage::kSRGB, false, frame.root,
                                              gfx::BufferFormat::RGBA_8888);
    // The child pass has a transparent background: it is drawn in the space kept for alpha.
    spaces.SetOutputColorSpaceAndBufferFormat(gfx::ContentColorUsage::kSRGB, true, frame.child,
                                              gfx::BufferFormat::RGBA_8888);
    output_->set_color_matrix(frame.color_matrix);
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, kChildId, kChildRect, kChildRect);
    child->has_transparent_background = true;
    AddQuads(child);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, kRootId, gfx::Rect(kOutput), gfx::Rect(kOutput));
    root->has_transparent_background = false;
    AddQuads(root);
    AddRenderPassQuad(root, kChildRect, kChildId);
    // An opaque root is not cleared: a background keeps the last frame from showing.
    AddSolidQuad(root, gfx::Rect(kOutput), {}, 0xFF808080);
    DrawPasses(&passes, kOutput, spaces);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    return OutputPixels(kOutput);
  }
};

TEST_P(SolidColorPassGLTest, EachFrameIsDrawnAsByAFreshRenderer) {
  const gfx::ColorSpace srgb = gfx::ColorSpace::CreateSRGB();
  const gfx::ColorSpace rec709 = gfx::ColorSpace::CreateREC709();
  const SkM44 dimmed = SkM44::Scale(0.5f, 0.75f, 1.0f);
  // Each frame changes what one of the passes worked out in the frame before it.
  const Frame frames[] = {
      {"sRGB", srgb, SkM44()},
      {"root in BT.709", rec709, SkM44()},
      {"root in BT.709, colour matrix", rec709, dimmed},
      {"colour matrix", srgb, dimmed},
      {"sRGB again", srgb, SkM44()},
      {"child in BT.709", srgb, SkM44(), rec709},
      {"both in BT.709", rec709, SkM44(), rec709},
      {"child in BT.709, colour matrix", srgb, dimmed, rec709},
      {"sRGB after a child in BT.709", srgb, SkM44()},
  };
  std::vector<std::vector<RGBA>> drawn_in_turn;
  for (const Frame& frame : frames) drawn_in_turn.push_back(Draw(frame));
  for (size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(frames[i].name);
    MakeRenderer();
    const std::vector<RGBA> fresh = Draw(frames[i]);
    ExpectSamePixels(drawn_in_turn[i], fresh);
    // The settings change the pixels, or the comparison would show nothing.
    if (i > 0) {
      EXPECT_NE(drawn_in_turn[i], drawn_in_turn[i - 1]);
    }
  }
}

// The colour matrix applies to each colour of the pass, not to the one before it.
TEST_P(SolidColorPassGLTest, EachColourGoesThroughTheColourMatrix) {
  const std::vector<RGBA> pixels =
      Draw({"colour matrix", gfx::ColorSpace::CreateSRGB(), SkM44::Scale(0.5f, 0.75f, 1.0f)});
  struct Pixel {
    gfx::Point at;
    RGBA expected;
  };
  // The root's opaque quads at (1, 2) and (12, 11), in front of the child pass.
  const Pixel cases[] = {{{2, 3}, {0x18, 0x78, 0x60, 0xFF}}, {{13, 12}, {0x60, 0x18, 0x40, 0xFF}}};
  for (const Pixel& c : cases) {
    const RGBA& pixel = pixels[static_cast<size_t>(c.at.y()) * kOutput.width() + c.at.x()];
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(pixel[i], c.expected[i], 1) << c.at.ToString() << " channel " << i;
    }
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(SolidColorPassGLTest);

}  // namespace
}  // namespace solid_color_pass_gl_test
}  // namespace loom
