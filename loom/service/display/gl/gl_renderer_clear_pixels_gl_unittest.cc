// Quads drawn without blending onto pixels still clear give the pixels of the same quads blended.

#include <cstdint>
#include <functional>
#include <vector>

#include "gtest/gtest.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/gfx/geometry/rect_conversions.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display_embedder/gl_batch_test_scene.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
// Named: test files are compiled in batches, where file-local names must be unique.
namespace clear_pixels_gl_test {
namespace {

using gl_batch_test::AddSceneTarget;
using gl_batch_test::ExpectBothWaysAlikeInEveryTarget;
using gl_batch_test::kChildId;
using gl_batch_test::kChildRect;
using gl_batch_test::kOutput;
using gl_batch_test::Numbers;
using gl_batch_test::Scatter;

// One quad of a scene: a translucent image, a solid colour, or the scene's child pass.
struct Quad {
  enum Kind { kImage, kSolid, kPass } kind = kImage;
  gfx::Rect rect;
  gfx::Transform transform;
  float opacity = 1.0f;
  SkColor color = 0x80406080;
};

// Translucent texels that differ from their neighbours.
SkBitmap ImagePixels(uint32_t alpha) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(7, 6));
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      const uint32_t a = (x + y) % 3 ? alpha : alpha / 2;
      *bitmap.getAddr32(x, y) = a << 24 | uint32_t(x * 37 % (a + 1)) << 16 |
                                uint32_t(y * 53 % (a + 1)) << 8 | uint32_t(61 % (a + 1));
    }
  }
  return bitmap;
}

// Quads side by side in rows, images and colours in turn: all drawn onto clear pixels.
std::vector<Quad> SideBySide() {
  std::vector<Quad> quads;
  for (int y = 0; y < kOutput.height(); y += 5) {
    for (int x = 0; x < kOutput.width(); x += 6) {
      quads.push_back({.kind = (x / 6 + y / 5) % 3 ? Quad::kImage : Quad::kSolid,
                       .rect = gfx::Rect(x, y, 6, 5),
                       .color = SkColorSetARGB(x % 12 ? 0x80 : 0xFF, 200, uint8_t(y * 5), 40)});
    }
  }
  return quads;
}

// Quads over each other and beside each other, more than the drawn area holds apart.
std::vector<Quad> Overlapping() {
  Numbers numbers(7);
  std::vector<Quad> quads;
  for (int i = 0; i < 40; ++i) {
    quads.push_back({.kind = i % 3 == 1 ? Quad::kSolid : Quad::kImage,
                     .rect = gfx::Rect(numbers.Next(40), numbers.Next(34), 2 + numbers.Next(10),
                                       2 + numbers.Next(8)),
                     .opacity = 0.4f + 0.6f * numbers.Fraction(),
                     .color = SkColorSetARGB(0x90, uint8_t(i * 6), 90, 160)});
  }
  return quads;
}

// Edges between pixels and on their centres, scales, turns whose edges are anti-aliased, and
// the child pass among the quads.
std::vector<Quad> Transformed() {
  Numbers numbers(5);
  std::vector<Quad> quads;
  for (int i = 0; i < 30; ++i) {
    Quad quad{.kind = i % 2 ? Quad::kSolid : Quad::kImage,
              .rect = gfx::Rect(0, 0, 3 + numbers.Next(8), 3 + numbers.Next(8)),
              .color = SkColorSetARGB(i % 4 ? 0xA0 : 0xFF, 30, uint8_t(i * 8), 200)};
    Scatter(&quad.transform, &numbers, i, {40, 32}, 3);
    quads.push_back(quad);
    if (i == 15) quads.push_back({.kind = Quad::kPass, .rect = kChildRect, .opacity = 0.7f});
  }
  return quads;
}

// Images moved by a fraction of a pixel across and down, or by none, each with a colour drawn
// after it beside its far edge: the colour meets the pixels the image's edge partly covers.
std::vector<Quad> Abutting() {
  constexpr float kFractions[] = {0, 0.25f, 0.5f, 0.75f};
  std::vector<Quad> quads;
  for (int i = 0; i < 8; ++i) {
    const bool down = i >= 4;
    const int x = 7 + i % 4 * 7;
    const int y = down ? 16 : 6;
    const float fraction = kFractions[i % 4];
    Quad image{.kind = Quad::kImage, .rect = gfx::Rect(0, 0, 4, 5)};
    image.transform.Translate(x + (down ? 0 : fraction), y + (down ? fraction : 0));
    // Front first: the colour is drawn after the image.
    quads.push_back({.kind = Quad::kSolid,
                     .rect = down ? gfx::Rect(x, y + 5, 4, 3) : gfx::Rect(x + 4, y, 2, 5)});
    quads.push_back(image);
  }
  return quads;
}

class ClearPixelsGLTest : public GLRendererGLTest {
 protected:
  void SetUp() override {
    GLRendererGLTest::SetUp();
    image_ = ImportImage(ImagePixels(0xC0));
  }

  // The output after drawing `quads` (front first) into the root, or into a child pass the
  // root shows. With `drawn_under`, a blurred empty pass covers the target behind them: the
  // pixels are unchanged, but a filtered pass leaves none counted clear.
  std::vector<RGBA> Draw(const std::vector<Quad>& quads, bool in_child_pass, bool transparent,
                         bool drawn_under) {
    AggregatedRenderPassList passes;
    const gfx::Rect target_rect = in_child_pass ? kChildRect : gfx::Rect(kOutput);
    if (drawn_under) {
      AggregatedRenderPass* empty = AddRenderPass(&passes, kEmptyId, target_rect, target_rect);
      empty->has_transparent_background = true;
      empty->filters.Append(cc::FilterOperation::CreateBlurFilter(1.0f));
    }
    AggregatedRenderPass* pass_content = nullptr;
    for (const Quad& quad : quads) {
      if (quad.kind == Quad::kPass && !pass_content) {
        pass_content = AddRenderPass(&passes, kChildId + 1, kChildRect, kChildRect);
        pass_content->has_transparent_background = true;
        AddImage(pass_content, {.rect = gfx::Rect(8, 6, 20, 14)}, image_);
        AddImage(pass_content, {.rect = gfx::Rect(12, 8, 9, 20), .opacity = 0.5f}, image_);
      }
    }
    AggregatedRenderPass* target = AddSceneTarget(&passes, in_child_pass, transparent);
    for (const Quad& quad : quads) {
      // A child pass holds the quads that lie inside it.
      const gfx::Rect bounds = gfx::ToEnclosingRect(quad.transform.MapRect(gfx::RectF(quad.rect)));
      if (!target->output_rect.Contains(bounds)) continue;
      switch (quad.kind) {
        case Quad::kImage:
          AddImage(target, quad, image_);
          break;
        case Quad::kSolid:
          AddSolid(target, quad);
          break;
        case Quad::kPass:
          AddRenderPassQuad(target, quad.rect, kChildId + 1);
          target->shared_quad_state_list.back()->opacity = quad.opacity;
          break;
      }
    }
    if (drawn_under) AddRenderPassQuad(target, target_rect, kEmptyId);
    // An opaque pass is not cleared: what lies under its quads is drawn first.
    if (!transparent) {
      AddSolid(target, {.rect = target->output_rect, .color = 0xFF405060});
      AggregatedRenderPass* root = passes.back().get();
      if (target != root) AddSolid(root, {.rect = root->output_rect, .color = 0xFF605040});
    }
    DrawPasses(&passes, kOutput);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    return OutputPixels(kOutput);
  }

  static void AddImage(AggregatedRenderPass* pass, const Quad& quad, ResourceId image) {
    const float vertex_opacity[4] = {1, 1, 1, 1};
    SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
    state->SetAll(quad.transform, quad.rect, quad.rect, gfx::MaskFilterInfo(), std::nullopt, false,
                  quad.opacity, SkBlendMode::kSrcOver, 0);
    pass->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
        state, quad.rect, quad.rect, true, image, true, gfx::PointF(), gfx::PointF(1, 1),
        SK_ColorTRANSPARENT, vertex_opacity, false, false, false, gfx::ProtectedVideoType::kClear);
  }

  static void AddSolid(AggregatedRenderPass* pass, const Quad& quad) {
    SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
    state->SetAll(quad.transform, quad.rect, quad.rect, gfx::MaskFilterInfo(), std::nullopt, false,
                  quad.opacity, SkBlendMode::kSrcOver, 0);
    pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, quad.rect, quad.rect,
                                                                quad.color, false);
  }

  static constexpr uint64_t kEmptyId = kChildId + 2;
  ResourceId image_;
};

TEST_P(ClearPixelsGLTest, QuadsOntoClearPixelsGiveThePixelsOfBlendedQuads) {
  struct Scene {
    const char* name;
    std::function<std::vector<Quad>()> quads;
  };
  const Scene scenes[] = {{"side by side", SideBySide},
                          {"overlapping", Overlapping},
                          {"transformed", Transformed},
                          {"abutting", Abutting}};
  for (const Scene& scene : scenes) {
    const std::vector<Quad> quads = scene.quads();
    ExpectBothWaysAlikeInEveryTarget(scene.name, quads,
                                     [this](auto&&... args) { return Draw(args...); });
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(ClearPixelsGLTest);

}  // namespace
}  // namespace clear_pixels_gl_test
}  // namespace loom
