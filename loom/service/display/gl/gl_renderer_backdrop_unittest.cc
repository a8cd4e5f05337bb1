// The GL calls that read the backdrop of a quad blended in the shader.

#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/test/scoped_trace_recorder.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"
#include "platform/gl/gl_bindings.h"
#include "testing/display/gl_renderer_test_fixture.h"
#include "testing/skia/gpu_test_util.h"

namespace loom {
namespace {

using Call = TestGLES2Interface::Call;

constexpr uint64_t kChildId = 2;

class GLRendererBackdropTest : public GLRendererTest {
 protected:
  // Draws a root whose one quad shows a `pass_rect` pass by kMultiply, which blend functions
  // cannot do here, moved by `transform` and clipped by `clip`.
  void DrawMultipliedPass(const gfx::Rect& pass_rect, const gfx::Transform& transform,
                          float quality, const std::optional<gfx::Rect>& clip = std::nullopt,
                          const cc::FilterOperations& filters = cc::FilterOperations()) {
    output_->mutable_capabilities().output_surface_origin = gfx::SurfaceOrigin::kTopLeft;
    renderer_->draw_quads = true;
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, kChildId, pass_rect, pass_rect);
    AddSolidQuad(child, pass_rect);
    child->filters = filters;
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(kViewport), gfx::Rect(kViewport));
    AggregatedRenderPassDrawQuad* quad =
        AddRenderPassQuad(root, pass_rect, kChildId, {.transform = transform, .clip_rect = clip});
    quad->backdrop_filter_quality = quality;
    root->shared_quad_state_list.back()->blend_mode = SkBlendMode::kMultiply;
    AddSolidQuad(root, gfx::Rect(kViewport));
    gl().ClearCalls();
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, kViewport, gfx::DisplayColorSpaces(), {});
  }

  // The first call named `name` after the first `after`, if any.
  static std::optional<Call> FirstAfter(const std::vector<Call>& calls, const char* after,
                                        const char* name) {
    bool seen = false;
    for (const Call& call : calls) {
      if (call.name == after) seen = true;
      if (seen && call.name == name) return call;
    }
    return std::nullopt;
  }
};

// The blit sets a scissor of its own on the texture it fills; the quad drawn next must be
// clipped by the renderer's, which its shadow still holds.
TEST_F(GLRendererBackdropTest, AScaledBlitLeavesTheShadowedScissorForTheNextDraw) {
  context_->test_capabilities().max_samples = 4;
  MakeRenderer();
  const gfx::Rect clip(12, 22, 30, 20);
  DrawMultipliedPass(gfx::Rect(50, 40), gfx::Transform::MakeTranslation(10, 20), 0.5f, clip);

  std::optional<Call> scissor_before_draw;
  bool blitted = false;
  for (const Call& call : CallsAmong({"BlitFramebufferTALVENOR", "Scissor", "DrawElements"})) {
    if (call.name == "BlitFramebufferTALVENOR") blitted = true;
    if (!blitted) continue;
    if (call.name == "Scissor") scissor_before_draw = call;
    if (call.name == "DrawElements") break;
  }
  ASSERT_TRUE(blitted);
  ASSERT_TRUE(scissor_before_draw);
  EXPECT_EQ(scissor_before_draw->args, (std::vector<double>{12, 22, 30, 20}));
}

// Scaled where the context can blit, the copy is rounded up; otherwise the window rectangle
// is copied whole, one pixel wider on every side when the quad is anti-aliased or its pass
// filtered, and a BGRA
// framebuffer is copied as RGBA.
TEST_F(GLRendererBackdropTest, TheBackdropIsCopiedAtItsQualityWhereTheContextCanBlit) {
  struct Case {
    const char* name;
    int max_samples;
    float quality;
    gfx::Transform transform;
    uint32_t copy_format;
    bool filtered;
    // TexImage2D width and height of a blit, or the CopyTexImage2D format and rectangle.
    std::vector<double> blit_size;
    std::vector<double> copy;
  };
  const gfx::Transform moved = gfx::Transform::MakeTranslation(10, 20);
  const Case cases[] = {
      {"blit", 4, 0.5f, moved, GL_RGBA, false, {36, 26}, {}},
      {"no blit", 0, 0.5f, moved, GL_RGBA, false, {}, {GL_RGBA, 10, 20, 71, 51}},
      {"whole", 4, 1.0f, moved, GL_RGBA, false, {}, {GL_RGBA, 10, 20, 71, 51}},
      {"bgra", 0, 1.0f, moved, GL_BGRA_EXT, false, {}, {GL_RGBA, 10, 20, 71, 51}},
      {"anti-aliased",
       0,
       1.0f,
       gfx::Transform::MakeTranslation(10.5f, 20),
       GL_RGBA,
       false,
       {},
       {GL_RGBA, 9, 19, 74, 53}},
      {"filtered", 0, 1.0f, moved, GL_RGBA, true, {}, {GL_RGBA, 9, 19, 73, 53}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context_->test_capabilities().max_samples = c.max_samples;
    MakeRenderer();
    output_->copy_format = c.copy_format;
    DrawMultipliedPass(
        gfx::Rect(71, 51), c.transform, c.quality, std::nullopt,
        c.filtered ? cc::FilterOperations({cc::FilterOperation(cc::FilterOperation::GRAYSCALE, 1)})
                   : cc::FilterOperations());

    const std::vector<Call> calls =
        CallsAmong({"TexImage2D", "BlitFramebufferTALVENOR", "CopyTexImage2D"});
    std::optional<Call> blit_texture;
    bool blitted = false;
    std::optional<Call> copy;
    for (const Call& call : calls) {
      if (call.name == "BlitFramebufferTALVENOR") blitted = true;
      if (call.name == "TexImage2D" && !blitted) blit_texture = call;
      if (call.name == "CopyTexImage2D") copy = call;
    }
    EXPECT_EQ(blitted, !c.blit_size.empty());
    if (blitted) {
      ASSERT_TRUE(blit_texture);
      EXPECT_EQ((std::vector<double>{blit_texture->args[3], blit_texture->args[4]}), c.blit_size);
    }
    EXPECT_EQ(copy.has_value(), !c.copy.empty());
    if (copy) {
      EXPECT_EQ((std::vector<double>{copy->args[2], copy->args[3], copy->args[4], copy->args[5],
                                     copy->args[6]}),
                c.copy);
    }
    // The copy lives for the one draw.
    EXPECT_TRUE(FirstAfter(gl().calls(), blitted ? "BlitFramebufferTALVENOR" : "CopyTexImage2D",
                           "DeleteTextures"));
  }
}

// With the driver workaround, a backdrop inside a render pass is copied from the pass's
// texture rather than read from its framebuffer.
TEST_F(GLRendererBackdropTest, TheWorkaroundCopiesABackdropInAPassFromItsTexture) {
  context_->test_gpu_feature_info().enabled_gpu_driver_bug_workarounds = {106};
  MakeRenderer();
  renderer_->draw_quads = true;
  AggregatedRenderPassList passes;
  AggregatedRenderPass* inner = AddRenderPass(&passes, 3, gfx::Rect(20, 20), gfx::Rect(20, 20));
  AddSolidQuad(inner, gfx::Rect(20, 20));
  AggregatedRenderPass* middle = AddRenderPass(&passes, 2, gfx::Rect(64, 64), gfx::Rect(64, 64));
  AddRenderPassQuad(middle, gfx::Rect(20, 20), 3,
                    {.transform = gfx::Transform::MakeTranslation(8, 4)});
  middle->shared_quad_state_list.back()->blend_mode = SkBlendMode::kMultiply;
  AddSolidQuad(middle, gfx::Rect(64, 64));
  AggregatedRenderPass* root =
      AddRenderPass(&passes, 1, gfx::Rect(kViewport), gfx::Rect(kViewport));
  AddRenderPassQuad(root, gfx::Rect(64, 64), 2);
  gl().ClearCalls();
  renderer_->DecideRenderPassAllocationsForFrame(passes);
  renderer_->DrawFrame(&passes, 1.0f, kViewport, gfx::DisplayColorSpaces(), {});

  const std::vector<Call> copies = CallsAmong({"CopySubTextureTALVENOR", "CopyTexImage2D"});
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].name, "CopySubTextureTALVENOR");
  // From the middle pass's texture into the new one, the 20 x 20 pixels under the quad, in the
  // pass's bottom-up rows.
  EXPECT_NE(copies[0].args[0], copies[0].args[3]);
  EXPECT_EQ((std::vector<double>{copies[0].args[7], copies[0].args[8], copies[0].args[9],
                                 copies[0].args[10]}),
            (std::vector<double>{8, 40, 20, 20}));
}

// Each backdrop copy is a texture, a copy and a draw however few pixels it holds: a frame makes
// no more than a fixed number of them for one client, and the quads beyond blend by blend
// functions.
TEST_F(GLRendererBackdropTest, TinyBackdropCopiesStopAtAFixedNumberPerFrame) {
  MakeRenderer();
  renderer_->draw_quads = true;
  AggregatedRenderPassList passes;
  AddSolidQuad(AddRenderPass(&passes, kChildId, gfx::Rect(2, 2), gfx::Rect(2, 2)), gfx::Rect(2, 2));
  AggregatedRenderPass* root =
      AddRenderPass(&passes, 1, gfx::Rect(kViewport), gfx::Rect(kViewport));
  constexpr int kQuads = 500;
  for (int i = 0; i < kQuads; ++i) {
    AddRenderPassQuad(root, gfx::Rect(2, 2), kChildId,
                      {.transform = gfx::Transform::MakeTranslation(i % 50, i / 50)});
    root->shared_quad_state_list.back()->blend_mode = SkBlendMode::kMultiply;
  }
  AddSolidQuad(root, gfx::Rect(kViewport));
  gl().ClearCalls();
  renderer_->DecideRenderPassAllocationsForFrame(passes);
  renderer_->DrawFrame(&passes, 1.0f, kViewport, gfx::DisplayColorSpaces(), {});

  EXPECT_EQ(CallsAmong({"CopyTexImage2D"}).size(),
            static_cast<size_t>(DirectRenderer::kMostFilterOperationsPerClient));
  // Every quad is still drawn.
  EXPECT_GE(CallsAmong({"DrawElements"}).size(), static_cast<size_t>(kQuads));
}

// Side-by-side quads of one layer blended in their shaders share one copy of the backdrop under
// them all, however many they are; a quad over one its layer drew before reads a new copy.
TEST_F(GLRendererBackdropTest, ALayersSideBySideQuadsShareOneBackdropCopy) {
  struct Case {
    const char* name;
    // Where 4 x 4 quads tiling the viewport start, one grid after another.
    std::vector<gfx::Vector2d> grids;
    size_t copies;
  };
  const Case cases[] = {
      {"one grid", {{0, 0}}, 1},
      {"a grid over another", {{0, 0}, {2, 2}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRenderer();
    renderer_->draw_quads = true;
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(kViewport), gfx::Rect(kViewport));
    SharedQuadState* layer = root->CreateAndAppendSharedQuadState();
    layer->SetAll(gfx::Transform(), gfx::Rect(kViewport), gfx::Rect(kViewport),
                  gfx::MaskFilterInfo(), std::nullopt, false, 1.0f, SkBlendMode::kMultiply, 0);
    size_t quads = 0;
    for (const gfx::Vector2d& grid : c.grids) {
      for (int y = grid.y(); y + 4 <= kViewport.height(); y += 4) {
        for (int x = grid.x(); x + 4 <= kViewport.width(); x += 4, ++quads) {
          const gfx::Rect rect(x, y, 4, 4);
          root->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(layer, rect, rect,
                                                                      SK_ColorRED, false);
        }
      }
    }
    AddSolidQuad(root, gfx::Rect(kViewport));
    gl().ClearCalls();
    renderer_->DecideRenderPassAllocationsForFrame(passes);
    renderer_->DrawFrame(&passes, 1.0f, kViewport, gfx::DisplayColorSpaces(), {});

    EXPECT_EQ(CallsAmong({"CopyTexImage2D"}).size(), c.copies);
    EXPECT_GE(CallsAmong({"DrawElements"}).size(), quads);
  }
}

// A Skia context that cannot wrap the backdrop copy (here one without the renderer's GL) is
// traced; the quad then blends by blend functions over its unfiltered backdrop, the copy
// dropped.
TEST_F(GLRendererBackdropTest, ABackdropCopySkiaCannotWrapIsTraced) {
  base::test::ScopedTraceRecorder recorder({"cc", "loom"});
  sk_sp<GrDirectContext> skia = skia_gpu::MakeTestContext();
  context_->SetGrContext(skia.get());
  MakeRenderer();
  renderer_->draw_quads = true;
  AggregatedRenderPassList passes;
  const gfx::Rect pass_rect(10, 10, 20, 20);
  AggregatedRenderPass* child = AddRenderPass(&passes, kChildId, pass_rect, pass_rect);
  AddSolidQuad(child, pass_rect);
  child->backdrop_filters = cc::FilterOperations({cc::FilterOperation::CreateBlurFilter(2.0f)});
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(kViewport), gfx::Rect(kViewport));
  AddRenderPassQuad(root, pass_rect, kChildId)->filters_scale = gfx::Vector2dF(1, 1);
  AddSolidQuad(root, gfx::Rect(kViewport));
  gl().ClearCalls();
  renderer_->DecideRenderPassAllocationsForFrame(passes);
  renderer_->DrawFrame(&passes, 1.0f, kViewport, gfx::DisplayColorSpaces(), {});

  EXPECT_EQ(recorder.FindEvents("ApplyBackdropFilters wrap background texture failed").size(), 1u);
  EXPECT_TRUE(recorder.FindEvents("ApplyBackdropFilters surface allocation failed").empty());
  // The copy is dropped before the quad is drawn: the quad blends by blend functions.
  std::vector<std::string> after_copy;
  bool copied = false;
  for (const Call& call : gl().calls()) {
    copied = copied || call.name == "CopyTexImage2D";
    if (copied && (call.name == "DeleteTextures" || call.name == "DrawElements")) {
      after_copy.push_back(call.name);
    }
  }
  ASSERT_EQ(after_copy.size(), 2u);
  EXPECT_EQ(after_copy, (std::vector<std::string>{"DeleteTextures", "DrawElements"}));
  context_->SetGrContext(nullptr);
}

}  // namespace
}  // namespace loom
