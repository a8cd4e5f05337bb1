// A pass drawn in pieces over several frames, each piece a run of its quads drawn over what its
// texture kept of the pieces before, shows on the software, Skia and GL outputs the pixels of the
// pass drawn whole in one frame; a piece continuing a drawing the renderer does not hold draws
// nothing.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "platform/frame/quads/aggregated_render_pass.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/skia/sk_bitmap.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"
#include "testing/display_embedder/channels_near.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/display_embedder/skia_display_rig.h"

namespace loom {
namespace continued_pass_outputs_test {
namespace {

constexpr gfx::Size kDisplay(64, 48);
constexpr uint64_t kRootId = 1;
constexpr uint64_t kPassId = 2;
// The same drawing as a pass of its own, drawn whole in one frame.
constexpr uint64_t kWholeId = 3;
constexpr uint64_t kNestedId = 4;
const gfx::Rect kPassRect(48, 32);
const gfx::Transform kPassPlace = gfx::Transform::MakeTranslation(8, 8);
const gfx::Rect kNestedRect(16, 16);
const gfx::Rect kTextureRect(8, 4, 32, 24);
constexpr SkColor kBackground = SkColorSetRGB(0x30, 0x30, 0x30);
// What the display shows while the pass is being drawn.
constexpr SkColor kMeanwhile = SkColorSetRGB(20, 90, 160);

// An output's pixels, top row first.
using Pixels = std::vector<SkColor>;

// An output of a display: its renderer, and how a client's texture reaches it.
class Output {
 public:
  virtual ~Output() = default;
  virtual const char* name() const = 0;
  virtual const DirectRenderer& renderer() = 0;
  // `pixels` (premultiplied) as a client lends them.
  virtual ResourceId Lend(const SkBitmap& pixels) = 0;
  // Draws and presents the frame on a display of `spaces`; checks it left no error.
  virtual Pixels DrawIn(AggregatedRenderPassList* passes,
                        const gfx::DisplayColorSpaces& spaces) = 0;
  Pixels Draw(AggregatedRenderPassList* passes) {
    return DrawIn(passes, gfx::DisplayColorSpaces());
  }
};

Pixels FromBitmap(const SkBitmap& bitmap) {
  Pixels pixels;
  for (int y = 0; y < kDisplay.height(); ++y) {
    for (int x = 0; x < kDisplay.width(); ++x) pixels.push_back(*bitmap.getAddr32(x, y));
  }
  return pixels;
}

class SoftwareOutput : public Output {
 public:
  const char* name() const override { return "software"; }
  const DirectRenderer& renderer() override { return rig_.renderer(); }
  ResourceId Lend(const SkBitmap& pixels) override {
    return rig_.ImportSoftwareResource(gfx::Size(pixels.width(), pixels.height()),
                                       [&](int x, int y) { return *pixels.getAddr32(x, y); });
  }
  // Its passes are of one kind whatever the display.
  Pixels DrawIn(AggregatedRenderPassList* passes, const gfx::DisplayColorSpaces&) override {
    rig_.DrawAndSwap(passes, kDisplay);
    return FromBitmap(rig_.output().ReadPixels());
  }

 private:
  SoftwareRendererRig rig_;
};

class SkiaOutput : public Output {
 public:
  explicit SkiaOutput(gfx::SurfaceOrigin origin) {
    if (rig_.made()) rig_.UseOrigin(origin);
  }
  bool made() const { return rig_.made(); }
  const char* name() const override { return "Skia"; }
  const DirectRenderer& renderer() override { return rig_.renderer(); }
  ResourceId Lend(const SkBitmap& pixels) override { return rig_.LendPixels(pixels); }
  Pixels DrawIn(AggregatedRenderPassList* passes, const gfx::DisplayColorSpaces& spaces) override {
    return FromBitmap(rig_.DrawAndRead(passes, kDisplay, spaces));
  }

 private:
  SkiaDisplayRig rig_;
};

// A translucent texture whose every pixel differs from its neighbours.
SkBitmap TexturePixels() {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(kTextureRect.width(), kTextureRect.height()));
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      *bitmap.getAddr32(x, y) = SkPreMultiplyColor(
          SkColorSetARGB(static_cast<uint8_t>(100 + 4 * y), static_cast<uint8_t>(7 * x), 180,
                         static_cast<uint8_t>(240 - 9 * y)));
    }
  }
  return bitmap;
}

SharedQuadState* Translucent(AggregatedRenderPass* pass, float opacity = 1.f) {
  SharedQuadState* state = pass->shared_quad_state_list.back();
  state->are_contents_opaque = false;
  state->opacity = opacity;
  return state;
}

void AddTranslucentSolid(AggregatedRenderPass* pass, const gfx::Rect& rect, SkColor color,
                         SkBlendMode mode = SkBlendMode::kSrcOver) {
  AddSolidQuad(pass, rect, {.blend_mode = mode}, color);
  Translucent(pass);
}

void AddTexture(AggregatedRenderPass* pass, ResourceId texture) {
  const gfx::Rect rect(kTextureRect.size());
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform::MakeTranslation(kTextureRect.x(), kTextureRect.y()), rect, rect,
                gfx::MaskFilterInfo(), std::nullopt, /*are_contents_opaque=*/false,
                /*opacity=*/0.9f, SkBlendMode::kSrcOver, /*sorting_context_id=*/0);
  static constexpr float kOpacity[4] = {1, 1, 1, 1};
  pass->CreateAndAppendDrawQuad<TextureDrawQuad>()->SetNew(
      state, rect, rect, /*needs_blending=*/true, texture, /*premultiplied_alpha=*/true,
      gfx::PointF(), gfx::PointF(1, 1), SK_ColorTRANSPARENT, kOpacity, /*y_flipped=*/false,
      /*nearest_neighbor=*/false, /*secure_output_only=*/false, gfx::ProtectedVideoType::kClear);
}

// Adds one quad, with its own state.
using Layer = std::function<void(AggregatedRenderPass*)>;

// The pass's quads, back to front: overlapping translucent colours and a translucent texture,
// and quads whose blend modes make the order they are drawn in show, one of them reading a copy
// of what lies under it.
std::vector<Layer> Layers(ResourceId texture) {
  return {
      [](auto* p) {
        AddTranslucentSolid(p, gfx::Rect(0, 0, 40, 24), SkColorSetARGB(180, 200, 40, 40));
      },
      [=](auto* p) { AddTexture(p, texture); },
      [](auto* p) {
        AddTranslucentSolid(p, gfx::Rect(16, 8, 28, 20), SkColorSetARGB(128, 40, 200, 60));
      },
      [](auto* p) {
        AddTranslucentSolid(p, gfx::Rect(4, 12, 36, 16), SkColorSetARGB(220, 250, 200, 40),
                            SkBlendMode::kMultiply);
      },
      [](auto* p) {
        AddRenderPassQuad(p, kNestedRect, kNestedId,
                          {.transform = gfx::Transform::MakeTranslation(24, 10),
                           .blend_mode = SkBlendMode::kColor});
        Translucent(p, 0.8f);
      },
      [](auto* p) {
        AddTranslucentSolid(p, gfx::Rect(20, 0, 20, 32), SkColorSetARGB(100, 60, 60, 230));
      },
      [](auto* p) {
        AddTranslucentSolid(p, gfx::Rect(0, 16, 48, 16), SkColorSetARGB(200, 30, 120, 200),
                            SkBlendMode::kScreen);
      },
      [](auto* p) {
        AddTranslucentSolid(p, gfx::Rect(30, 2, 16, 26), SkColorSetARGB(90, 250, 250, 250));
      },
  };
}

// The pass the pass's quad blends in by colour.
void AddNestedPass(AggregatedRenderPassList* passes) {
  AggregatedRenderPass* nested = AddRenderPass(passes, kNestedId, kNestedRect, kNestedRect);
  AddSolidQuad(nested, gfx::Rect(0, 8, 16, 8), {}, SkColorSetRGB(30, 220, 90));
  AddTranslucentSolid(nested, gfx::Rect(0, 0, 16, 10), SkColorSetARGB(200, 240, 30, 200));
}

// The pass `id` with the layers [begin, end) of `layers`, front first, as the aggregator sends
// one piece of its drawing.
void AddPiece(AggregatedRenderPassList* passes, uint64_t id, const std::vector<Layer>& layers,
              size_t begin, size_t end, bool continues) {
  AggregatedRenderPass* pass = AddRenderPass(passes, id, kPassRect, kPassRect);
  pass->transform_to_root_target = kPassPlace;
  pass->cache_render_pass = true;
  pass->has_damage_from_contributing_content = true;
  pass->continues_kept_drawing = continues;
  for (size_t i = end; i-- > begin;) layers[i](pass);
}

// The root: the pass `shown` over the background, or, with none, what the display shows
// meanwhile.
void AddRoot(AggregatedRenderPassList* passes, std::optional<uint64_t> shown) {
  AggregatedRenderPass* root =
      AddRenderPass(passes, kRootId, gfx::Rect(kDisplay), gfx::Rect(kDisplay));
  root->has_transparent_background = false;
  if (shown) {
    AddRenderPassQuad(root, kPassRect, *shown, {.transform = kPassPlace});
    Translucent(root);
  }
  AddSolidQuad(root, gfx::Rect(kDisplay), {}, shown ? kBackground : kMeanwhile);
}

// How many pixels stray from `expected` by more than `tolerance` in a channel; the first few
// are reported.
int CountDifferences(const Pixels& actual, const Pixels& expected, int tolerance) {
  int differences = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (ChannelsNear(actual[i], expected[i], tolerance)) continue;
    if (++differences <= 3) {
      ADD_FAILURE() << "at (" << i % kDisplay.width() << ", " << i / kDisplay.width() << "): 0x"
                    << std::hex << actual[i] << " against 0x" << expected[i];
    }
  }
  return differences;
}

class ContinuedPassOutputsTest : public GLRendererGLTest {
 protected:
  class GLOutput : public Output {
   public:
    explicit GLOutput(ContinuedPassOutputsTest& test) : test_(test) {}
    const char* name() const override { return "GL"; }
    const DirectRenderer& renderer() override { return *test_.renderer_; }
    ResourceId Lend(const SkBitmap& pixels) override { return test_.ImportImage(pixels); }
    Pixels DrawIn(AggregatedRenderPassList* passes,
                  const gfx::DisplayColorSpaces& spaces) override {
      test_.DrawPasses(passes, kDisplay, spaces);
      test_.renderer_->SwapBuffers({});
      EXPECT_EQ(test_.gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
      Pixels pixels;
      for (const RGBA& p : test_.OutputPixels(kDisplay))
        pixels.push_back(SkColorSetARGB(p[3], p[0], p[1], p[2]));
      return pixels;
    }

   private:
    ContinuedPassOutputsTest& test_;
  };

  // Runs `check` on each output, each a display of its own.
  void ForEachOutput(const std::function<void(Output&)>& check) {
    SoftwareOutput software;
    SkiaOutput skia(origin());
    ASSERT_TRUE(skia.made());
    GLOutput gl(*this);
    for (Output* output : std::initializer_list<Output*>{&software, &skia, &gl}) {
      SCOPED_TRACE(output->name());
      check(*output);
    }
  }
};

TEST_P(ContinuedPassOutputsTest, APassDrawnInPiecesOverFramesShowsItsPixelsDrawnWhole) {
  // Back to front, the quads of each frame's piece; a lone quad is a piece too.
  const std::vector<std::vector<size_t>> splits = {{3, 3, 2}, {1, 6, 1}};
  ForEachOutput([&](Output& output) {
    const auto layers = Layers(output.Lend(TexturePixels()));
    AggregatedRenderPassList passes;
    AddNestedPass(&passes);
    AddPiece(&passes, kWholeId, layers, 0, layers.size(), /*continues=*/false);
    AddRoot(&passes, kWholeId);
    const Pixels whole = output.Draw(&passes);

    for (const std::vector<size_t>& split : splits) {
      SCOPED_TRACE(testing::Message()
                   << "pieces of " << split[0] << ", " << split[1] << ", " << split[2] << " quads");
      size_t begin = 0;
      Pixels shown;
      for (size_t piece = 0; piece < split.size(); ++piece) {
        const bool last = piece + 1 == split.size();
        AddNestedPass(&passes);
        AddPiece(&passes, kPassId, layers, begin, begin + split[piece], /*continues=*/piece > 0);
        AddRoot(&passes, last ? std::optional(kPassId) : std::nullopt);
        shown = output.Draw(&passes);
        begin += split[piece];
      }
      // Pieces left undrawn, cleared away or drawn in another order would each show.
      EXPECT_EQ(CountDifferences(shown, whole, 0), 0);
    }
  });
}

// Without the drawing it continues, a piece would show its quads as if they were all.
TEST_P(ContinuedPassOutputsTest, APieceContinuingADrawingNotHeldDrawsNothing) {
  ForEachOutput([&](Output& output) {
    const auto layers = Layers(output.Lend(TexturePixels()));
    AggregatedRenderPassList passes;
    AddNestedPass(&passes);
    AddPiece(&passes, kPassId, layers, 3, layers.size(), /*continues=*/true);
    AddRoot(&passes, kPassId);
    const Pixels shown = output.Draw(&passes);
    EXPECT_EQ(CountDifferences(shown, Pixels(shown.size(), kBackground), 0), 0);
    EXPECT_FALSE(
        output.renderer().HasKeptDrawing(AggregatedRenderPassId::FromUnsafeValue(kPassId)));
  });
}

// A pass whose colours changed kind between pieces gets a backing made anew, which holds none
// of the pieces before: the piece draws nothing and the drawing is told lost, until the pass is
// drawn again from its start. The software output keeps one kind of backing for all.
TEST_P(ContinuedPassOutputsTest, APieceOverABackingMadeAnewDrawsNothingAndLosesTheDrawing) {
  const auto pass_id = AggregatedRenderPassId::FromUnsafeValue(kPassId);
  // A display that composites high dynamic range content, and only that, in another space.
  gfx::DisplayColorSpaces hdr_display;
  for (const bool needs_alpha : {false, true}) {
    hdr_display.SetOutputColorSpaceAndBufferFormat(gfx::ContentColorUsage::kHDR, needs_alpha,
                                                   gfx::ColorSpace::CreateExtendedSRGB(),
                                                   gfx::BufferFormat::RGBA_F16);
  }
  ForEachOutput([&](Output& output) {
    const bool remakes = std::string_view(output.name()) != "software";
    const auto layers = Layers(output.Lend(TexturePixels()));
    AggregatedRenderPassList passes;
    AddNestedPass(&passes);
    AddPiece(&passes, kPassId, layers, 0, 3, /*continues=*/false);
    AddRoot(&passes, std::nullopt);
    (void)output.DrawIn(&passes, hdr_display);
    ASSERT_TRUE(output.renderer().HasKeptDrawing(pass_id));

    AddNestedPass(&passes);
    AddPiece(&passes, kPassId, layers, 3, layers.size(), /*continues=*/true);
    passes.back()->content_color_usage = gfx::ContentColorUsage::kHDR;
    AddRoot(&passes, std::nullopt);
    (void)output.DrawIn(&passes, hdr_display);
    EXPECT_EQ(output.renderer().HasKeptDrawing(pass_id), !remakes);

    // Drawn again from its start, it is held again.
    AddNestedPass(&passes);
    AddPiece(&passes, kPassId, layers, 0, layers.size(), /*continues=*/false);
    passes.back()->content_color_usage = gfx::ContentColorUsage::kHDR;
    AddRoot(&passes, kPassId);
    (void)output.DrawIn(&passes, hdr_display);
    EXPECT_TRUE(output.renderer().HasKeptDrawing(pass_id));
  });
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(ContinuedPassOutputsTest);

}  // namespace
}  // namespace continued_pass_outputs_test
}  // namespace loom
