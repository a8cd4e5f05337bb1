// A client's textures in colour spaces other than the output's, drawn on the context a display
// gets. Named spaces are converted from the first frame by every kind of texture quad. Of the
// spaces a client invents, the first few are converted, and once its allowance is spent a new
// one draws with the conversion of the nearest named space the display holds, or with none, and
// the display is asked to draw again.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "gtest/gtest.h"
#include "loom/service/display/color/conversion_allowance.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/gfx/color_primaries.h"
#include "platform/gfx/test/color_reference.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
namespace {

using PrimaryID = gfx::ColorSpace::PrimaryID;
using TransferID = gfx::ColorSpace::TransferID;

constexpr int kCell = 8;
constexpr RGBA kUnconverted = {200, 60, 60, 255};
constexpr gfx::ColorSpace kDisplayP3(PrimaryID::kSMPTEST432_1, TransferID::kSRGB);

// The kinds of texture quad a page draws its images with, each drawn by a program of its own.
enum class Kind {
  kPlain,
  kNotPremultiplied,
  kBackgroundColor,
  kSprite,
  kRoundedCorners,
  kScreenBlend,
  kRoundedNotPremultiplied,
};
constexpr Kind kKinds[] = {
    Kind::kPlain,          Kind::kNotPremultiplied, Kind::kBackgroundColor,        Kind::kSprite,
    Kind::kRoundedCorners, Kind::kScreenBlend,      Kind::kRoundedNotPremultiplied};

struct Cell {
  ResourceId image;
  Kind kind = Kind::kPlain;
};

// The standard primaries `id` as custom ones, their first entry nudged by `n` millionths.
gfx::ColorSpace Nudged(PrimaryID id, int n) {
  const gfx::ColorMatrix3 standard = *gfx::StandardPrimariesToXYZD50(id);
  gfx::ColorSpace::PrimaryMatrix matrix;
  for (size_t i = 0; i < matrix.size(); ++i) matrix[i] = static_cast<float>(standard[i]);
  matrix[0] += 1e-6f * static_cast<float>(n);
  return gfx::ColorSpace::CreateCustom(matrix, TransferID::kSRGB);
}

bool Near(const RGBA& a, const RGBA& b, int tolerance) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  }
  return true;
}

// kUnconverted's bytes as Display-P3 shown on an sRGB output.
RGBA DisplayP3OnSRGB() {
  const gfx::test::Rgb signal = {kUnconverted[0] / 255.0, kUnconverted[1] / 255.0,
                                 kUnconverted[2] / 255.0};
  const gfx::test::Rgb linear = gfx::test::Apply(
      gfx::test::PrimariesMatrix(gfx::test::kDisplayP3Primaries, gfx::test::kBT709Primaries),
      gfx::test::Map(signal, gfx::test::SrgbToLinear));
  const gfx::test::Rgb shown = gfx::test::Map(linear, [](double v) {
    return std::round(gfx::test::SrgbFromLinear(std::clamp(v, 0.0, 1.0)) * 255);
  });
  return {static_cast<uint8_t>(shown[0]), static_cast<uint8_t>(shown[1]),
          static_cast<uint8_t>(shown[2]), 255};
}

// The cell's quad at column `index` of the root: opaque pixels over a transparent output, so
// that every kind shows the image's colour at the cell's centre.
void AddCell(AggregatedRenderPass* root, int index, const Cell& cell) {
  const gfx::Rect rect(kCell * index, 0, kCell, kCell);
  const bool rounded =
      cell.kind == Kind::kRoundedCorners || cell.kind == Kind::kRoundedNotPremultiplied;
  const bool premultiplied =
      cell.kind != Kind::kNotPremultiplied && cell.kind != Kind::kRoundedNotPremultiplied;
  const bool sprite = cell.kind == Kind::kSprite;
  SharedQuadState* state = root->CreateAndAppendSharedQuadState();
  state->SetAll(gfx::Transform(), rect, rect,
                rounded ? gfx::MaskFilterInfo(gfx::RRectF(gfx::RectF(rect), kCell / 3.f))
                        : gfx::MaskFilterInfo(),
                std::nullopt, !rounded, 1.f,
                cell.kind == Kind::kScreenBlend ? SkBlendMode::kScreen : SkBlendMode::kSrcOver, 0);
  const float opacity[4] = {1, 1, 1, 1};
  auto* quad = root->CreateAndAppendDrawQuad<TextureDrawQuad>();
  quad->SetNew(state, rect, rect, rounded, cell.image, premultiplied,
               sprite ? gfx::PointF(0.25f, 0.25f) : gfx::PointF(),
               sprite ? gfx::PointF(0.75f, 0.75f) : gfx::PointF(1, 1),
               cell.kind == Kind::kBackgroundColor ? SK_ColorBLUE : SK_ColorTRANSPARENT, opacity,
               false, false, false, gfx::ProtectedVideoType::kClear);
  quad->resource_size_in_pixels = gfx::Size(kCell, kCell);
}

class GLRendererConversionAllowanceGLTest : public GLRendererGLTest {
 protected:
  // An image of the client's of kUnconverted's bytes in `space`.
  ResourceId Image(const gfx::ColorSpace& space) {
    SkBitmap pixels;
    EXPECT_TRUE(pixels.tryAllocN32Pixels(kCell, kCell));
    pixels.eraseColor(SkColorSetRGB(kUnconverted[0], kUnconverted[1], kUnconverted[2]));
    return ImportImage(pixels, space);
  }

  // One frame of a row of cells; each cell's centre pixel.
  std::vector<RGBA> DrawRow(const std::vector<Cell>& cells) {
    const gfx::Size size(kCell * static_cast<int>(cells.size()), kCell);
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(size), gfx::Rect(size));
    root->has_transparent_background = true;
    for (size_t i = 0; i < cells.size(); ++i) AddCell(root, static_cast<int>(i), cells[i]);
    DrawPasses(&passes, size);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<RGBA> centres;
    for (size_t i = 0; i < cells.size(); ++i)
      centres.push_back(OutputPixel(kCell * static_cast<int>(i) + kCell / 2, kCell / 2));
    return centres;
  }

  // One frame of a plain cell for each space, each a new image.
  std::vector<RGBA> DrawSpaces(const std::vector<gfx::ColorSpace>& spaces) {
    std::vector<Cell> cells;
    for (const gfx::ColorSpace& space : spaces) cells.push_back({Image(space)});
    return DrawRow(cells);
  }
};

// One Display-P3 image drawn by every kind of texture quad is converted by all of them from the
// first frame on, through the frames in which a client's allowance of invented spaces grows
// back, and the display is never asked to draw again for it.
TEST_P(GLRendererConversionAllowanceGLTest,
       ADisplayP3PageDrawsEveryKindConvertedFromItsFirstFrame) {
  const ResourceId image = Image(kDisplayP3);
  std::vector<Cell> page;
  for (Kind kind : kKinds) page.push_back({image, kind});
  const RGBA expected = DisplayP3OnSRGB();
  ASSERT_FALSE(Near(expected, kUnconverted, 2));
  for (int frame = 1; frame <= 2 * ConversionAllowance::kFramesPerConversion + 1; ++frame) {
    const std::vector<RGBA> centres = DrawRow(page);
    for (size_t i = 0; i < centres.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "frame " << frame << ", kind " << i);
      EXPECT_TRUE(Near(centres[i], expected, 2))
          << +centres[i][0] << " " << +centres[i][1] << " " << +centres[i][2];
    }
    ASSERT_FALSE(renderer_->LastFrameNeedsRedraw()) << "frame " << frame;
  }
}

// A page of every named space, each drawn by every kind of texture quad, all in its first frame:
// each shows what its space's image shows alone on a display's first frame.
TEST_P(GLRendererConversionAllowanceGLTest, EveryNamedSpaceDrawsEveryKindConvertedFromTheStart) {
  const gfx::ColorSpace kNamed[] = {
      gfx::ColorSpace::CreateSRGB(),
      kDisplayP3,
      gfx::ColorSpace(PrimaryID::kBT709, TransferID::kBT709),
      gfx::ColorSpace(PrimaryID::kBT2020, TransferID::kBT2020_10),
      gfx::ColorSpace::CreateHDR10(),
      gfx::ColorSpace::CreateHLG(),
      gfx::ColorSpace::CreateExtendedSRGB(),
  };
  std::vector<RGBA> alone;
  for (const gfx::ColorSpace& space : kNamed) {
    MakeRenderer();
    alone.push_back(DrawSpaces({space})[0]);
  }
  MakeRenderer();
  std::vector<Cell> page;
  for (const gfx::ColorSpace& space : kNamed) {
    const ResourceId image = Image(space);
    for (Kind kind : kKinds) page.push_back({image, kind});
  }
  const std::vector<RGBA> centres = DrawRow(page);
  EXPECT_FALSE(renderer_->LastFrameNeedsRedraw());
  for (size_t i = 0; i < centres.size(); ++i) {
    const size_t space = i / std::size(kKinds);
    SCOPED_TRACE(testing::Message()
                 << kNamed[space].ToString() << ", kind " << i % std::size(kKinds));
    EXPECT_TRUE(Near(centres[i], alone[space], 2))
        << +centres[i][0] << " " << +centres[i][1] << " " << +centres[i][2] << " against "
        << +alone[space][0] << " " << +alone[space][1] << " " << +alone[space][2];
  }
}

TEST_P(GLRendererConversionAllowanceGLTest, PastItsAllowanceAClientDrawsWithANamedConversionHeld) {
  // A named space spends nothing of the allowance.
  std::vector<gfx::ColorSpace> allowed = {kDisplayP3};
  for (int n = 1; n <= ConversionAllowance::kMostAtOnce; ++n)
    allowed.push_back(Nudged(PrimaryID::kBT2020, n));
  const std::vector<RGBA> converted = DrawSpaces(allowed);
  for (const RGBA& cell : converted) EXPECT_FALSE(Near(cell, kUnconverted, 2));
  EXPECT_FALSE(renderer_->LastFrameNeedsRedraw());

  const std::vector<RGBA> refused =
      DrawSpaces({Nudged(PrimaryID::kSMPTEST432_1, 1), Nudged(PrimaryID::kAdobeRGB, 1)});
  EXPECT_TRUE(Near(refused[0], converted[0], 1));
  EXPECT_TRUE(Near(refused[1], kUnconverted, 1));
  // The display draws again until the client may have its conversions.
  EXPECT_TRUE(renderer_->LastFrameNeedsRedraw());
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererConversionAllowanceGLTest);

}  // namespace
}  // namespace loom
