// The GL call sequences of quad drawing: batch boundaries, debug borders, the solid colour's
// scissored clear and stream video.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/frame/quads/debug_border_draw_quad.h"
#include "platform/frame/quads/picture_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/stream_video_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/quads/tile_draw_quad.h"
#include "platform/frame/settings/display_features.h"
#include "platform/gl/gl_bindings.h"
#include "testing/display/gl_renderer_test_fixture.h"

namespace loom {
namespace {

using Call = TestGLES2Interface::Call;

SharedQuadState* AddQuadState(AggregatedRenderPass* pass, const gfx::Rect& rect) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect, gfx::MaskFilterInfo(), std::nullopt, false, 1.0f,
                SkBlendMode::kSrcOver, 0);
  return state;
}

TextureDrawQuad* AddTextureQuad(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                ResourceId resource) {
  const float opacity[4] = {1, 1, 1, 1};
  auto* quad = pass->CreateAndAppendDrawQuad<TextureDrawQuad>();
  quad->SetNew(AddQuadState(pass, rect), rect, rect, false, resource, true, gfx::PointF(0, 0),
               gfx::PointF(1, 1), SK_ColorTRANSPARENT, opacity, false, false, false,
               gfx::ProtectedVideoType::kClear);
  return quad;
}

class GLRendererQuadsTest : public GLRendererTest {
 protected:
  void MakeDrawingRenderer() {
    MakeRenderer();
    renderer_->draw_quads = true;
  }

  // Draws one root pass, transparent unless said otherwise, whose quads `add_quads` appends,
  // front to back.
  void DrawRoot(const std::function<void(AggregatedRenderPass*)>& add_quads,
                bool transparent = true) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(kViewport), gfx::Rect(kViewport));
    root->has_transparent_background = transparent;
    add_quads(root);
    gl().ClearCalls();
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, kViewport, gfx::DisplayColorSpaces(), {});
  }

  // The index counts of the frame's triangle draws.
  std::vector<int> TriangleDraws() const {
    std::vector<int> counts;
    for (const Call& call : CallsAmong({"DrawElements"})) {
      if (call.args[0] == GL_TRIANGLES) counts.push_back(static_cast<int>(call.args[1]));
    }
    return counts;
  }
};

TEST_F(GLRendererQuadsTest, TexturesQuadsShareADrawUntilSomethingTheyShareChanges) {
  struct Case {
    const char* name;
    int quad_count;
    // Changes the second quad drawn.
    std::function<void(TextureDrawQuad*, ResourceId other)> change;
    std::vector<int> draws;
  };
  const Case cases[] = {
      {"TenAlike", 10, [](TextureDrawQuad*, ResourceId) {}, {60}},
      // A draw holds 1,024 quads.
      {"ManyAlike", 1025, [](TextureDrawQuad*, ResourceId) {}, {6144, 6}},
      {"OtherVertexOpacity",
       3,
       [](TextureDrawQuad* q, ResourceId) { q->vertex_opacity[0] = 0.5f; },
       {18}},
      {"OtherTransform",
       3,
       [](TextureDrawQuad* q, ResourceId) {
         const_cast<SharedQuadState*>(q->shared_quad_state)->quad_to_target_transform.Translate(3, 4);
       },
       {18}},
      {"OtherTexture",
       3,
       [](TextureDrawQuad* q, ResourceId other) { q->resources.ids[0] = other; },
       {6, 6, 6}},
      {"NearestNeighbour",
       3,
       [](TextureDrawQuad* q, ResourceId) { q->nearest_neighbor = true; },
       {6, 6, 6}},
      {"BackgroundColour",
       3,
       [](TextureDrawQuad* q, ResourceId) { q->background_color = SK_ColorRED; },
       {6, 6, 6}},
      {"NeedsBlending",
       3,
       [](TextureDrawQuad* q, ResourceId) { q->needs_blending = true; },
       {6, 6, 6}},
      {"RoundedCorners",
       3,
       [](TextureDrawQuad* q, ResourceId) {
         const_cast<SharedQuadState*>(q->shared_quad_state)->mask_filter_info =
             gfx::MaskFilterInfo(gfx::RRectF(gfx::RectF(0, 0, 5, 5), 0));
       },
       {6, 6, 6}},
      // A clamp rectangle is one uniform: the quad is drawn at once, alone.
      {"ClampedSubRectangle",
       3,
       [](TextureDrawQuad* q, ResourceId) {
         q->resource_size_in_pixels = gfx::Size(10, 10);
         q->uv_bottom_right = gfx::PointF(0.5f, 0.5f);
       },
       {6, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDrawingRenderer();
    const ResourceId texture = Import(1);
    const ResourceId other = Import(2);
    DrawRoot([&](AggregatedRenderPass* root) {
      std::vector<TextureDrawQuad*> quads;
      // Each overlaps its neighbours: a quad that needs blending lies on drawn pixels.
      for (int i = 0; i < c.quad_count; ++i) {
        quads.push_back(
            AddTextureQuad(root, gfx::Rect(i % 20 * 5, i / 20 % 20 * 5, 6, 6), texture));
      }
      // Quads are drawn from the back of the list.
      c.change(quads[quads.size() - 2], other);
    });
    EXPECT_EQ(TriangleDraws(), c.draws);
  }
}

TEST_F(GLRendererQuadsTest, SolidColourQuadsShareADrawUntilTheyNeedOtherState) {
  struct Case {
    const char* name;
    int quad_count;
    bool fast_path;
    // Changes the second quad drawn.
    std::function<void(SolidColorDrawQuad*, SharedQuadState*)> change;
    std::vector<int> draws;
  };
  const SkColor translucent = SkColorSetARGB(0x80, 0, 0xFF, 0);
  const auto rotate = [](SolidColorDrawQuad*, SharedQuadState* s) {
    s->quad_to_target_transform.Rotate(30);
  };
  const Case cases[] = {
      {"ThreeAlike", 3, false, [](SolidColorDrawQuad*, SharedQuadState*) {}, {18}},
      {"OtherColourOpacityAndTransform",
       3,
       false,
       [&](SolidColorDrawQuad* q, SharedQuadState* s) {
         q->color = translucent;
         s->opacity = 0.5f;
         s->quad_to_target_transform.Translate(3, 4);
       },
       {18}},
      {"RotatedWithoutAntiAliasing",
       3,
       false,
       [&](SolidColorDrawQuad* q, SharedQuadState* s) {
         rotate(q, s);
         q->force_anti_aliasing_off = true;
       },
       {18}},
      // Past what one draw holds.
      {"ManyAlike",
       static_cast<int>(SolidColorQuadBatch::kMaxQuads) + 1,
       false,
       [](SolidColorDrawQuad*, SharedQuadState*) {},
       {6 * static_cast<int>(SolidColorQuadBatch::kMaxQuads), 6}},
      {"AntiAliased", 3, false, rotate, {6, 6, 6}},
      {"RoundedCorners",
       3,
       false,
       [](SolidColorDrawQuad*, SharedQuadState* s) {
         s->mask_filter_info = gfx::MaskFilterInfo(gfx::RRectF(gfx::RectF(0, 0, 5, 5), 2));
       },
       {6, 6, 6}},
      {"BlendMode",
       3,
       false,
       [](SolidColorDrawQuad*, SharedQuadState* s) { s->blend_mode = SkBlendMode::kScreen; },
       {6, 6, 6}},
      // Translucent quads that blend and one that must not: the opaque ones go with either.
      {"TranslucentWithoutBlendingAmongBlended",
       3,
       false,
       [&](SolidColorDrawQuad* q, SharedQuadState*) {
         q->color = translucent;
         q->needs_blending = false;
       },
       {6, 12}},
      {"ClearedAlike", 3, true, [](SolidColorDrawQuad*, SharedQuadState*) {}, {18}},
      // Its edges on pixel centres, a clear covers other pixels than its geometry would: it is
      // cleared alone, and so are its neighbours, each the only quad of its batch.
      {"ClearedOnPixelCentres",
       3,
       true,
       [](SolidColorDrawQuad* q, SharedQuadState* s) {
         s->quad_to_target_transform.Translate(0.5f, 0);
         q->force_anti_aliasing_off = true;
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::test::ScopedFeatureList features;
    if (c.fast_path) {
      features.InitAndEnableFeature(features::kFastSolidColorDraw);
    } else {
      features.InitAndDisableFeature(features::kFastSolidColorDraw);
    }
    MakeDrawingRenderer();
    // The fast path clears a transparent pass; on an opaque one, which is not cleared, no pixel
    // is known clear and a translucent colour always blends.
    DrawRoot(
        [&](AggregatedRenderPass* root) {
          std::vector<SolidColorDrawQuad*> quads;
          for (int i = 0; i < c.quad_count; ++i) {
            const gfx::Rect rect(i % 100, i / 100 * 2, 1, 1);
            quads.push_back(AddSolidQuad(root, rect, {}, SK_ColorWHITE));
          }
          // Quads are drawn from the back of the list; the last is drawn first.
          quads.back()->color = translucent;
          quads.back()->needs_blending = true;
          SolidColorDrawQuad* second = quads[quads.size() - 2];
          c.change(second, const_cast<SharedQuadState*>(second->shared_quad_state));
        },
        /*transparent=*/c.fast_path);
    EXPECT_EQ(TriangleDraws(), c.draws);
  }
}

TEST_F(GLRendererQuadsTest, AnyOtherQuadEndsTheSolidColourBatch) {
  base::test::ScopedFeatureList features;
  features.InitAndDisableFeature(features::kFastSolidColorDraw);
  MakeDrawingRenderer();
  const ResourceId texture = Import(1);
  DrawRoot([&](AggregatedRenderPass* root) {
    AddSolidQuad(root, gfx::Rect(0, 0, 5, 5));
    AddSolidQuad(root, gfx::Rect(5, 0, 5, 5));
    const gfx::Rect rect(5, 5, 5, 5);
    root->CreateAndAppendDrawQuad<PictureDrawQuad>()->SetNew(AddQuadState(root, rect), rect, rect,
                                                             false, gfx::RectF(rect), rect.size(),
                                                             rect, 1.0f, nullptr);
    AddSolidQuad(root, gfx::Rect(10, 0, 5, 5));
    AddTextureQuad(root, gfx::Rect(15, 0, 5, 5), texture);
    AddSolidQuad(root, gfx::Rect(20, 0, 5, 5));
    AddSolidQuad(root, gfx::Rect(25, 0, 5, 5));
  });
  EXPECT_EQ(TriangleDraws(), (std::vector<int>{12, 6, 6, 12}));
}

TEST_F(GLRendererQuadsTest, AnyOtherQuadFlushesTheBatchFirstEvenWhenItDrawsNothing) {
  MakeDrawingRenderer();
  const ResourceId texture = Import(1);
  DrawRoot([&](AggregatedRenderPass* root) {
    AddTextureQuad(root, gfx::Rect(0, 0, 5, 5), texture);
    const gfx::Rect rect(5, 5, 5, 5);
    root->CreateAndAppendDrawQuad<PictureDrawQuad>()->SetNew(AddQuadState(root, rect), rect, rect,
                                                             false, gfx::RectF(rect), rect.size(),
                                                             rect, 1.0f, nullptr);
    AddTextureQuad(root, gfx::Rect(10, 0, 5, 5), texture);
  });
  EXPECT_EQ(TriangleDraws(), (std::vector<int>{6, 6}));
}

TEST_F(GLRendererQuadsTest, ADebugBorderIsALineLoopOfTheBoundQuadWithItsWidth) {
  MakeDrawingRenderer();
  DrawRoot([](AggregatedRenderPass* root) {
    const gfx::Rect rect(10, 10, 20, 20);
    root->CreateAndAppendDrawQuad<DebugBorderDrawQuad>()->SetNew(AddQuadState(root, rect), rect,
                                                                 rect, SK_ColorRED, 3);
  });
  EXPECT_EQ(CallsAmong({"LineWidth", "DrawElements"}),
            (std::vector<Call>{{"LineWidth", {3}},
                               {"DrawElements", {GL_LINE_LOOP, 4, GL_UNSIGNED_SHORT}}}));
  EXPECT_TRUE(renderer_->drawn_rects_for_testing().empty());
}

TEST_F(GLRendererQuadsTest, TheFastSolidColourClearsAWindowSpaceRectAndPutsTheScissorBack) {
  base::test::ScopedFeatureList features;
  features.InitAndEnableFeature(features::kFastSolidColorDraw);
  MakeDrawingRenderer();
  // The default output is bottom-left: target row 20 of a 100-pixel root is window row 75.
  DrawRoot([](AggregatedRenderPass* root) {
    AddSolidQuad(root, gfx::Rect(10, 20, 30, 5), {}, SK_ColorRED);
  });
  const std::vector<Call> expected = {
      {"Scissor", {0, 0, 0, 0}},
      {"ClearColor", {0, 0, 0, 0}},
      {"Clear", {GL_COLOR_BUFFER_BIT}},
      {"Enable", {GL_SCISSOR_TEST}},
      {"Scissor", {10, 75, 30, 5}},
      {"ClearColor", {1, 0, 0, 1}},
      {"Clear", {GL_COLOR_BUFFER_BIT}},
      {"Disable", {GL_SCISSOR_TEST}},
      {"Scissor", {0, 0, 0, 0}},
  };
  std::vector<Call> calls = CallsAmong({"Scissor", "ClearColor", "Clear", "Enable", "Disable"});
  std::erase_if(calls, [](const Call& call) {
    return (call.name == "Enable" || call.name == "Disable") && call.args[0] != GL_SCISSOR_TEST;
  });
  // The frame's own state set-up disables the scissor first.
  ASSERT_FALSE(calls.empty());
  calls.erase(calls.begin());
  EXPECT_EQ(calls, expected);
  EXPECT_TRUE(CallsAmong({"DrawElements"}).empty());
}

TEST_F(GLRendererQuadsTest, TilesAreFilteredAndClampedOnlyWhereSamplingCouldLeaveThem) {
  struct Case {
    const char* name;
    gfx::Transform transform;
    gfx::RectF tex_coord_rect;
    GLint filter;
    // Texture clamp rectangle (when set), then the vertex texture transform.
    std::vector<std::vector<double>> uniforms;
  };
  const Case cases[] = {
      // Texels land one to one on whole pixels.
      {"OneToOne", gfx::Transform::MakeTranslation(5, 7), gfx::RectF(0, 0, 16, 16), GL_NEAREST,
       {{0, 0, 0.5, 0.5}}},
      // Scaled up at the layer's right and bottom edges, short of the texture's: the clamp
      // keeps half a texel inside the tile's last texels.
      {"ScaledAtTheLayersEdge", gfx::Transform(), gfx::RectF(0, 0, 8, 8), GL_LINEAR,
       {{0, 0, 7.5 / 32, 7.5 / 32}, {0, 0, 0.25, 0.25}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDrawingRenderer();
    const ResourceId texture = Import(1);
    DrawRoot([&](AggregatedRenderPass* root) {
      const gfx::Rect rect(0, 0, 16, 16);
      SharedQuadState* state = AddQuadState(root, rect);
      state->quad_to_target_transform = c.transform;
      root->CreateAndAppendDrawQuad<TileDrawQuad>()->SetAll(
          state, rect, rect, false, texture, c.tex_coord_rect, gfx::Size(32, 32), true, false,
          /*force_anti_aliasing_off=*/true);
    });
    std::vector<Call> filters = CallsAmong({"TexParameteri"});
    ASSERT_FALSE(filters.empty());
    EXPECT_EQ(filters.back().args[2], c.filter);
    std::vector<std::vector<double>> uniforms;
    for (const Call& call : CallsAmong({"Uniform4f"})) {
      uniforms.emplace_back(call.args.begin() + 1, call.args.end());
    }
    EXPECT_EQ(uniforms, c.uniforms);
  }
}

// Texels that land one to one on whole pixels are sampled nearest, which reads what linear
// filtering does there at less cost; anything else is filtered, unless the quad asks otherwise.
TEST_F(GLRendererQuadsTest, TexturesAreFilteredOnlyWhereTexelsMissThePixels) {
  struct Case {
    const char* name;
    gfx::Transform transform;
    gfx::PointF uv_top_left;
    gfx::PointF uv_bottom_right;
    bool nearest_neighbor;
    GLint filter;
  };
  const Case cases[] = {
      {"OneToOne", gfx::Transform::MakeTranslation(5, 7), {0, 0}, {0.5, 0.5}, false, GL_NEAREST},
      {"OneToOneFromAWholeTexel", gfx::Transform(), {0.25, 0.5}, {0.75, 1}, false, GL_NEAREST},
      {"HalfAPixelOver",
       gfx::Transform::MakeTranslation(5.5, 7),
       {0, 0},
       {0.5, 0.5},
       false,
       GL_LINEAR},
      {"FromHalfATexelOver",
       gfx::Transform(),
       {1 / 64.0, 0},
       {0.5 + 1 / 64.0, 0.5},
       false,
       GL_LINEAR},
      {"Scaled", gfx::Transform(), {0, 0}, {1, 1}, false, GL_LINEAR},
      {"ScaledAskedNearest", gfx::Transform(), {0, 0}, {1, 1}, true, GL_NEAREST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDrawingRenderer();
    const ResourceId texture = Import(1, false, GL_TEXTURE_2D, gfx::Size(32, 32));
    DrawRoot([&](AggregatedRenderPass* root) {
      const gfx::Rect rect(0, 0, 16, 16);
      SharedQuadState* state = AddQuadState(root, rect);
      state->quad_to_target_transform = c.transform;
      const float opacity[4] = {1, 1, 1, 1};
      root->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
          state, rect, rect, true, texture, true, c.uv_top_left, c.uv_bottom_right,
          SK_ColorTRANSPARENT, opacity, false, c.nearest_neighbor, false,
          gfx::ProtectedVideoType::kClear);
    });
    std::vector<Call> filters = CallsAmong({"TexParameteri"});
    ASSERT_FALSE(filters.empty());
    EXPECT_EQ(filters.back().args[2], c.filter);
  }
}

// The stream's image is bound as external where the context can view images so, and as the
// 2-D texture it is where it cannot.
TEST_F(GLRendererQuadsTest, AStreamVideoShownInPartIsDrawnFromItsTextureClipped) {
  for (bool external_views : {true, false}) {
    SCOPED_TRACE(external_views);
    context_->test_capabilities().egl_image_external = external_views;
    MakeDrawingRenderer();
    const ResourceId video = Import(1, false, GL_TEXTURE_EXTERNAL_OES);
    DrawRoot([&](AggregatedRenderPass* root) {
      const gfx::Rect rect(0, 0, 40, 20);
      root->CreateAndAppendDrawQuad<StreamVideoDrawQuad>()->SetNew(
          AddQuadState(root, rect), rect, gfx::Rect(0, 0, 20, 20), video, gfx::Size(40, 20),
          gfx::PointF(0, 0), gfx::PointF(1, 1));
    });
    const std::vector<Call> binds = CallsAmong({"BindTexture"});
    const auto bound_as = [&binds](uint32_t target) {
      return std::any_of(binds.begin(), binds.end(),
                         [target](const Call& call) { return call.args[0] == target; });
    };
    EXPECT_EQ(bound_as(GL_TEXTURE_EXTERNAL_OES), external_views);
    // The clipped geometry's vertices and indices are written before the one draw.
    EXPECT_EQ(CallsAmong({"BufferSubData"}).size(), 2u);
    EXPECT_EQ(TriangleDraws(), (std::vector<int>{6}));
  }
}

}  // namespace
}  // namespace loom
