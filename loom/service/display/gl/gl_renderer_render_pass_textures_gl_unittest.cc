// Render-pass backings drawn into for real on the software rasteriser.

#include <cstdint>

#include "gtest/gtest.h"
#include "platform/gfx/display_color_spaces.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
namespace {

constexpr gfx::Size kTexturesOutput(16, 16);
const AggregatedRenderPassId kChild = AggregatedRenderPassId::FromUnsafeValue(2);

class GLRendererRenderPassTexturesGLTest : public GLRendererGLTest {
 protected:
  void SetUp() override {
    settings_.keep_exact_texture_sizes = true;
    GLRendererGLTest::SetUp();
  }

  // Draws a frame whose child pass of `size` is filled with `color` and asks for mipmaps when
  // `mipmap`.
  void DrawChild(const gfx::Size& size, bool mipmap, SkColor color = SK_ColorRED,
                 const gfx::DisplayColorSpaces& color_spaces = gfx::DisplayColorSpaces()) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 2, gfx::Rect(size), gfx::Rect(size));
    child->generate_mipmap = mipmap;
    AddSolidQuad(child, gfx::Rect(size), {}, color);
    AddRenderPass(&passes, 1, gfx::Rect(kTexturesOutput), gfx::Rect(kTexturesOutput))
        ->has_transparent_background = true;
    DrawPasses(&passes, kTexturesOutput, color_spaces);
  }

  const ScopedRenderPassTexture* Backing() {
    return renderer_->render_pass_texture_for_testing(kChild);
  }
};

TEST_P(GLRendererRenderPassTexturesGLTest, APassIsDrawnIntoItsOwnTexture) {
  DrawChild(gfx::Size(8, 6), false, SkColorSetARGB(0xFF, 0x20, 0x40, 0x80));
  ASSERT_TRUE(Backing());
  EXPECT_EQ(Backing()->size(), gfx::Size(8, 6));
  EXPECT_TRUE(gl()->IsTexture(Backing()->id()));
  ASSERT_TRUE(renderer_->BindPassForReading(kChild));
  EXPECT_EQ(ReadPixelAt(0, 0), (RGBA{0x20, 0x40, 0x80, 0xFF}));
  EXPECT_EQ(ReadPixelAt(7, 5), (RGBA{0x20, 0x40, 0x80, 0xFF}));
  // Nothing draws the pass into the root.
  EXPECT_EQ(OutputPixel(3, 3), (RGBA{0, 0, 0, 0}));
}

// Pass sizes come from clients: the frame admits the smallest passes first, while its budget
// of a few screens (at least one 4096 x 4096 surface) lasts; a pass admitted alone in a later
// frame gets its texture then.
TEST_P(GLRendererRenderPassTexturesGLTest, PassesBeyondTheFramesBudgetGetNoTexture) {
  AggregatedRenderPassList passes;
  for (uint64_t id : {3, 4}) {
    AddSolidQuad(AddRenderPass(&passes, id, gfx::Rect(4096, 4096), gfx::Rect(4096, 4096)),
                 gfx::Rect(10, 10));
  }
  AddSolidQuad(AddRenderPass(&passes, 2, gfx::Rect(8, 6), gfx::Rect(8, 6)), gfx::Rect(8, 6));
  AddRenderPass(&passes, 1, gfx::Rect(kTexturesOutput), gfx::Rect(kTexturesOutput));
  DrawPasses(&passes, kTexturesOutput);
  EXPECT_TRUE(Backing());
  for (uint64_t id : {3, 4}) {
    EXPECT_FALSE(
        renderer_->render_pass_texture_for_testing(AggregatedRenderPassId::FromUnsafeValue(id)));
  }
  EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));

  DrawChild(gfx::Size(4096, 4096), false);
  ASSERT_TRUE(Backing());
  EXPECT_EQ(Backing()->size(), gfx::Size(4096, 4096));
}

// However small, each backing costs a target switch, a clear and a sampling: a frame gives
// no more than a fixed number of one client's passes one, the same ones each frame, and the
// others draw nothing.
TEST_P(GLRendererRenderPassTexturesGLTest, TinyPassesBeyondAFixedNumberGetNoTexture) {
  constexpr uint64_t kPasses = 300;
  for (int frame = 0; frame < 2; ++frame) {
    AggregatedRenderPassList passes;
    for (uint64_t id = 2; id < kPasses + 2; ++id) {
      AddSolidQuad(AddRenderPass(&passes, id, gfx::Rect(2, 2), gfx::Rect(2, 2)), gfx::Rect(2, 2));
    }
    AggregatedRenderPass* root =
        AddRenderPass(&passes, 1, gfx::Rect(kTexturesOutput), gfx::Rect(kTexturesOutput));
    for (uint64_t id = 2; id < kPasses + 2; ++id) AddRenderPassQuad(root, gfx::Rect(2, 2), id);
    DrawPasses(&passes, kTexturesOutput);
    uint64_t with_texture = 0;
    for (uint64_t id = 2; id < kPasses + 2; ++id) {
      const bool has = renderer_->render_pass_texture_for_testing(
                           AggregatedRenderPassId::FromUnsafeValue(id)) != nullptr;
      // The last ones drawn, when all are the same size: a pass comes after those it draws.
      EXPECT_EQ(has, id >= kPasses + 2 - DirectRenderer::kMostPassBackingsPerClient) << id;
      with_texture += has;
    }
    EXPECT_EQ(with_texture, static_cast<uint64_t>(DirectRenderer::kMostPassBackingsPerClient));
    EXPECT_EQ(OutputPixel(1, 1), (RGBA{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// A client's tiny passes chained inside a larger pass of its own take all its backings; the
// larger pass, refused, draws nowhere, and neither do the passes only it shows.
TEST_P(GLRendererRenderPassTexturesGLTest, PassesOnlyARefusedPassShowsAreNotDrawn) {
  constexpr uint64_t kInner = DirectRenderer::kMostPassBackingsPerClient;
  constexpr uint64_t kOuter = kInner + 2;
  AggregatedRenderPassList passes;
  for (uint64_t id = 2; id < kOuter; ++id) {
    AggregatedRenderPass* pass = AddRenderPass(&passes, id, gfx::Rect(2, 2), gfx::Rect(2, 2));
    if (id > 2) AddRenderPassQuad(pass, gfx::Rect(2, 2), id - 1);
    AddSolidQuad(pass, gfx::Rect(2, 2));
  }
  AggregatedRenderPass* outer = AddRenderPass(&passes, kOuter, gfx::Rect(8, 8), gfx::Rect(8, 8));
  AddRenderPassQuad(outer, gfx::Rect(2, 2), kOuter - 1);
  AddSolidQuad(outer, gfx::Rect(8, 8));
  AggregatedRenderPass* root =
      AddRenderPass(&passes, 1, gfx::Rect(kTexturesOutput), gfx::Rect(kTexturesOutput));
  AddRenderPassQuad(root, gfx::Rect(8, 8), kOuter);
  AddSolidQuad(root, gfx::Rect(8, 8, 8, 8), {}, SK_ColorGREEN);
  DrawPasses(&passes, kTexturesOutput);
  for (uint64_t id = 2; id <= kOuter; ++id) {
    EXPECT_FALSE(
        renderer_->render_pass_texture_for_testing(AggregatedRenderPassId::FromUnsafeValue(id)))
        << id;
  }
  // The refused pass shows nothing over the cleared root.
  EXPECT_EQ(OutputPixel(2, 2), (RGBA{0, 0, 0, 0}));
  EXPECT_EQ(OutputPixel(12, 12), (RGBA{0, 0xFF, 0, 0xFF}));
  EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(GLRendererRenderPassTexturesGLTest, BackingsAreKeptWhileLargeEnoughAndWithTheirMipmaps) {
  struct Case {
    const char* name;
    gfx::Size next_size;
    bool next_mipmap;
    gfx::Size backing;
    bool backing_mipmap;
  };
  const Case cases[] = {
      {"same", gfx::Size(8, 6), false, gfx::Size(8, 6), false},
      {"shrinks", gfx::Size(4, 3), false, gfx::Size(8, 6), false},
      {"grows wider", gfx::Size(9, 6), false, gfx::Size(9, 6), false},
      {"grows taller", gfx::Size(8, 7), false, gfx::Size(8, 7), false},
      {"starts wanting mipmaps", gfx::Size(8, 6), true, gfx::Size(8, 6), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRenderer();
    DrawChild(gfx::Size(8, 6), false);
    DrawChild(c.next_size, c.next_mipmap, SK_ColorGREEN);
    ASSERT_TRUE(Backing());
    EXPECT_EQ(Backing()->size(), c.backing);
    EXPECT_EQ(Backing()->mipmap(), c.backing_mipmap);
    // The pass is drawn flipped, so its first row is the backing's last.
    ASSERT_TRUE(renderer_->BindPassForReading(kChild));
    EXPECT_EQ(ReadPixelAt(0, c.backing.height() - 1), (RGBA{0, 0xFF, 0, 0xFF}));
  }
}

TEST_P(GLRendererRenderPassTexturesGLTest, ATextureWithMipmapsKeepsThemWhenNoLongerAsked) {
  DrawChild(gfx::Size(8, 8), true);
  ASSERT_TRUE(Backing());
  EXPECT_EQ(Backing()->mipmap_state(), ScopedRenderPassTexture::kMipmapsStale);
  const GLuint id = Backing()->id();
  DrawChild(gfx::Size(8, 8), false);
  ASSERT_TRUE(Backing());
  EXPECT_EQ(Backing()->id(), id);
  EXPECT_TRUE(Backing()->mipmap());
}

// A backing is read as holding colours of the space it was made for, whatever its pass drew
// into it since: a pass drawn in another space than the frame before gets a backing for it.
TEST_P(GLRendererRenderPassTexturesGLTest, ABackingIsRemadeForItsPassesNewColourSpace) {
  struct Case {
    const char* name;
    gfx::ColorSpace next;
    gfx::BufferFormat buffer_format;
    bool half_float;
  };
  const Case cases[] = {
      {"same", gfx::ColorSpace::CreateSRGB(), gfx::BufferFormat::RGBA_8888, false},
      {"BT.709", gfx::ColorSpace::CreateREC709(), gfx::BufferFormat::RGBA_8888, false},
      {"HDR", gfx::ColorSpace::CreateExtendedSRGB(), gfx::BufferFormat::RGBA_F16, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRenderer();
    DrawChild(gfx::Size(8, 6), false);
    ASSERT_TRUE(Backing());
    const ResourceFormat sdr_format = Backing()->format();
    DrawChild(gfx::Size(8, 6), false, SK_ColorGREEN,
              gfx::DisplayColorSpaces(c.next, c.buffer_format));
    ASSERT_TRUE(Backing());
    EXPECT_EQ(Backing()->color_space(), c.next);
    EXPECT_EQ(Backing()->format(), c.half_float ? RGBA_F16 : sdr_format);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

TEST_P(GLRendererRenderPassTexturesGLTest, AFrameWithoutThePassOrAHiddenRendererDropsIt) {
  DrawChild(gfx::Size(8, 6), false);
  const GLuint id = Backing()->id();
  DrawFrame();
  EXPECT_EQ(Backing(), nullptr);
  EXPECT_FALSE(gl()->IsTexture(id));

  DrawChild(gfx::Size(8, 6), false);
  ASSERT_TRUE(Backing());
  renderer_->SetVisible(false);
  EXPECT_EQ(Backing(), nullptr);
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererRenderPassTexturesGLTest);

}  // namespace
}  // namespace loom
