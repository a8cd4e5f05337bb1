// Filters and backdrop filters of render passes drawn by the GL renderer on the context a GL
// display really gets, and where the frame cuts the quad by the Skia renderer on a real Skia
// output too, compared with the software renderer's pixels of the same frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/cc/paint/filter_operation.h"
#include "platform/cc/paint/filter_operations.h"
#include "platform/cc/paint/paint_filters.h"
#include "platform/frame/quads/aggregated_render_pass_draw_quad.h"
#include "platform/gfx/buffer_types.h"
#include "platform/gfx/color_space.h"
#include "platform/gfx/content_color_usage.h"
#include "platform/gfx/display_color_spaces.h"
#include "platform/gfx/geometry/vector2d.h"
#include "platform/gl/gl_bindings.h"
#include "platform/gpu/command_buffer/client/gles2_interface.h"
#include "platform/skia/sk_color.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"
#include "testing/display_embedder/skia_display_rig.h"

namespace loom {
namespace {

const gfx::Size kFilterFrame(64, 48);
const gfx::Rect kFilteredPassRect(0, 0, 24, 20);
constexpr uint64_t kFilteredChildPass = 2;
// An HDR pass of its own id: a backing is kept across frames whatever its format.
constexpr uint64_t kHDRChildPass = 3;

// What a case puts on the pass and its quad.
struct FilterCase {
  std::string name;
  cc::FilterOperations filters;
  cc::FilterOperations backdrop_filters;
  std::optional<gfx::RRectF> backdrop_bounds;
  float opacity = 1.0f;
  gfx::PointF filters_origin;
  // Whether the filters change what the frame shows; a shadow under an opaque backdrop does
  // not.
  bool visible = true;
  // Whether the filtered pass holds HDR content, which gives it a half-float backing.
  bool hdr = false;
};

cc::FilterOperations Ops(std::vector<cc::FilterOperation> list) {
  cc::FilterOperations ops;
  for (cc::FilterOperation& op : list) ops.Append(std::move(op));
  return ops;
}

cc::FilterOperation ClampedBlur(float sigma) {
  return cc::FilterOperation::CreateBlurFilter(sigma, cc::FilterOperation::TileMode::kClamp);
}

std::vector<FilterCase> FilterCases() {
  // A stretched blur, as a page's own filter graph gives it.
  const auto reference =
      sk_make_sp<cc::BlurPaintFilter>(3.0f, 1.0f, SkTileMode::kClamp, nullptr);
  return {
      {"pass blur", Ops({cc::FilterOperation::CreateBlurFilter(3.0f)}), {}, {}, 1.0f, {}},
      {"pass drop shadow",
       Ops({cc::FilterOperation::CreateDropShadowFilter(gfx::Point(4, 3), 2.0f,
                                                        SkColorSetARGB(200, 0, 0, 0))}),
       {}, {}, 1.0f, {}},
      {"pass colour matrices",
       Ops({cc::FilterOperation(cc::FilterOperation::GRAYSCALE, 0.5f),
            cc::FilterOperation(cc::FilterOperation::SEPIA, 0.7f),
            cc::FilterOperation(cc::FilterOperation::HUE_ROTATE, 40.0f)}),
       {}, {}, 1.0f, {}},
      {"pass colour matrix then blur",
       Ops({cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f),
            cc::FilterOperation::CreateBlurFilter(2.0f)}),
       {}, {}, 1.0f, {}},
      {"pass zoom", Ops({cc::FilterOperation::CreateZoomFilter(2.0f, 3)}), {}, {}, 1.0f, {}},
      {"pass offset origin", Ops({cc::FilterOperation::CreateBlurFilter(2.0f)}), {}, {}, 1.0f,
       gfx::PointF(6, 4)},
      {"pass reference", Ops({cc::FilterOperation::CreateReferenceFilter(reference)}), {}, {}, 1.0f,
       {}},
      {"backdrop blur", {}, Ops({ClampedBlur(3.0f)}), {}, 1.0f, {}},
      {"backdrop decal blur", {}, Ops({cc::FilterOperation::CreateBlurFilter(2.0f)}), gfx::RRectF(gfx::RectF(0, 0, 24, 20), 0.0f), 1.0f, {}},
      {"backdrop drop shadow", {},
       Ops({cc::FilterOperation::CreateDropShadowFilter(gfx::Point(3, 2), 1.0f, SK_ColorBLACK)}),
       {}, 1.0f, {}, false},
      {"backdrop colour matrices", {},
       Ops({cc::FilterOperation(cc::FilterOperation::GRAYSCALE, 1.0f),
            cc::FilterOperation(cc::FilterOperation::BRIGHTNESS, 0.6f)}),
       {}, 1.0f, {}},
      {"backdrop zoom", {}, Ops({cc::FilterOperation::CreateZoomFilter(2.0f, 4)}), {}, 1.0f, {}},
      {"backdrop reference", {}, Ops({cc::FilterOperation::CreateReferenceFilter(reference)}), {},
       1.0f, {}},
      {"backdrop blur in rounded bounds", {}, Ops({ClampedBlur(2.0f)}),
       gfx::RRectF(gfx::RectF(3, 2, 16, 14), 4.0f), 1.0f, {}},
      {"backdrop blur at half opacity", {}, Ops({ClampedBlur(2.0f)}), {}, 0.5f, {}},
      {"pass and backdrop filters", Ops({cc::FilterOperation(cc::FilterOperation::SEPIA, 1.0f)}),
       Ops({cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f)}), {}, 1.0f, {}},
      {"half-float pass blur", Ops({cc::FilterOperation::CreateBlurFilter(3.0f)}), {}, {}, 1.0f,
       {}, true, true},
      {"half-float pass colour matrix then blur at half opacity",
       Ops({cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f),
            cc::FilterOperation::CreateBlurFilter(2.0f)}),
       {}, {}, 0.5f, {}, true, true},
  };
}

// Whether the Skia output draws the case as software does. Not yet: its pass zoom places the
// lens elsewhere, its clamped backdrop blurs read past the quad's edges where software clamps at
// them, and it combines a pass's filter with its backdrop filter otherwise.
bool SkiaDrawsAsSoftware(const FilterCase& c) {
  static const std::set<std::string> kOtherwise = {
      "pass zoom",
      "backdrop blur",
      "backdrop reference",
      "backdrop blur in rounded bounds",
      "backdrop blur at half opacity",
      "pass and backdrop filters",
  };
  return !kOtherwise.contains(c.name);
}

SkColor BackgroundColor(int x, int y) {
  static constexpr SkColor kPalette[] = {0xFF2060C0, 0xFFE0A020, 0xFF30B050, 0xFFD03070,
                                         0xFFF0F0F0, 0xFF101820};
  return kPalette[(x / 8 + 2 * (y / 8)) % 6];
}

constexpr gfx::Vector2d kOnePlace[] = {{16, 12}};

// A root of coloured 8 x 8 tiles with, over them at each of `places`, a quad showing a
// transparent child pass holding a red and a blue rectangle, the case's filters on it.
AggregatedRenderPassList BuildFrame(const FilterCase& c, bool damage_under = true,
                                    int background_shift = 0,
                                    std::span<const gfx::Vector2d> places = kOnePlace) {
  AggregatedRenderPassList passes;
  const uint64_t child_id = c.hdr ? kHDRChildPass : kFilteredChildPass;
  AggregatedRenderPass* child =
      AddRenderPass(&passes, child_id, kFilteredPassRect, kFilteredPassRect);
  child->has_transparent_background = true;
  child->filters = c.filters;
  child->backdrop_filters = c.backdrop_filters;
  child->backdrop_filter_bounds = c.backdrop_bounds;
  if (c.hdr) child->content_color_usage = gfx::ContentColorUsage::kHDR;
  AddSolidQuad(child, gfx::Rect(2, 2, 12, 10), {}, SK_ColorRED);
  AddSolidQuad(child, gfx::Rect(10, 8, 12, 10), {}, 0xC00000C0);

  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(kFilterFrame), gfx::Rect(kFilterFrame));
  for (const gfx::Vector2d& place : places) {
    TestQuadState placed;
    placed.transform.Translate(place.x(), place.y());
    AggregatedRenderPassDrawQuad* quad =
        AddRenderPassQuad(root, kFilteredPassRect, child_id, placed);
    quad->filters_scale = gfx::Vector2dF(1, 1);
    quad->filters_origin = c.filters_origin;
    quad->intersects_damage_under = damage_under;
    root->shared_quad_state_list.back()->opacity = c.opacity;
  }
  for (int y = 0; y < kFilterFrame.height(); y += 8) {
    for (int x = 0; x < kFilterFrame.width(); x += 8) {
      AddSolidQuad(root, gfx::Rect(x, y, 8, 8), {}, BackgroundColor(x + background_shift, y));
    }
  }
  return passes;
}

// HDR content composites in extended sRGB, which draws SDR colours as sRGB does, so the
// software output (which has no HDR) still shows what GL should.
gfx::DisplayColorSpaces HDRBlendsInSRGB() {
  gfx::DisplayColorSpaces spaces;
  for (bool alpha : {false, true}) {
    spaces.SetOutputColorSpaceAndBufferFormat(gfx::ContentColorUsage::kHDR, alpha,
                                              gfx::ColorSpace::CreateExtendedSRGB(),
                                              gfx::BufferFormat::RGBA_F16);
  }
  return spaces;
}

class GLRendererFiltersGLTest : public GLRendererGLTest {
 protected:
  // Draws the frame and reads it back, top row first, as premultiplied BGRA words.
  std::vector<uint32_t> DrawGL(AggregatedRenderPassList passes) {
    DrawPasses(&passes, kFilterFrame, HDRBlendsInSRGB());
    std::vector<uint32_t> pixels;
    for (const RGBA& p : OutputPixels(kFilterFrame)) {
      pixels.push_back(SkColorSetARGB(p[3], p[0], p[1], p[2]));
    }
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    return pixels;
  }

  std::vector<uint32_t> DrawSoftware(AggregatedRenderPassList passes) {
    return Words(software_.Draw(&passes, kFilterFrame));
  }

  // Draws the frame on `skia`'s output and reads it back, as DrawGL does. The display's colour
  // spaces are sRGB, as the software output's.
  static std::vector<uint32_t> DrawSkia(SkiaDisplayRig* skia, AggregatedRenderPassList passes) {
    return Words(skia->DrawAndRead(&passes, kFilterFrame));
  }

  // The frame's pixels of `bitmap`, top row first.
  static std::vector<uint32_t> Words(const SkBitmap& bitmap) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kFilterFrame.height(); ++y) {
      for (int x = 0; x < kFilterFrame.width(); ++x) pixels.push_back(*bitmap.getAddr32(x, y));
    }
    return pixels;
  }

  // The largest difference of one channel, and where it is.
  static std::string Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                             int* worst) {
    *worst = 0;
    std::string where;
    for (size_t i = 0; i < a.size(); ++i) {
      for (int shift = 0; shift < 32; shift += 8) {
        const int d = std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                               static_cast<int>((b[i] >> shift) & 0xFF));
        if (d > *worst) {
          *worst = d;
          where = "(" + std::to_string(i % static_cast<size_t>(kFilterFrame.width())) + ", " +
                  std::to_string(i / static_cast<size_t>(kFilterFrame.width())) + ")";
        }
      }
    }
    return where;
  }

  SoftwareRendererRig software_;
};

TEST_P(GLRendererFiltersGLTest, FiltersMatchTheSoftwareRenderer) {
  const std::vector<uint32_t> plain = DrawSoftware(BuildFrame(FilterCase()));
  for (const FilterCase& c : FilterCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint32_t> gl_pixels = DrawGL(BuildFrame(c));
    const std::vector<uint32_t> software_pixels = DrawSoftware(BuildFrame(c));
    int worst = 0;
    const std::string where = Compare(gl_pixels, software_pixels, &worst);
    EXPECT_LE(worst, 2) << "at " << where;
    // The filter did something: the frame is not what it is without filters.
    Compare(gl_pixels, plain, &worst);
    EXPECT_TRUE(!c.visible || worst > 8) << "the filters change nothing";
  }
}

// A quad the frame cuts filters its content past the cut as it is, not as transparent: a blur
// or shadow reaches across the cut, a zoom shows what lies towards its lens's centre; a
// backdrop zoom's lens moves by how far the quad reaches past each edge as on software. So on
// the GL output, and on the Skia output in the cases it draws as software does.
TEST_P(GLRendererFiltersGLTest, FiltersMatchTheSoftwareRendererPastTheFramesEdges) {
  SkiaDisplayRig skia;
  ASSERT_TRUE(skia.made());
  skia.UseOrigin(origin());
  const std::vector<gfx::Vector2d> kCutPlaces[] = {
      {{-20, 10}}, {{20, 40}}, {{50, -8}}, {{-6, -4}}, {{47, -5}}};
  for (const FilterCase& c : FilterCases()) {
    for (const std::vector<gfx::Vector2d>& places : kCutPlaces) {
      SCOPED_TRACE(c.name + " at " + places[0].ToString());
      const std::vector<uint32_t> software_pixels = DrawSoftware(BuildFrame(c, true, 0, places));
      int worst = 0;
      std::string where = Compare(DrawGL(BuildFrame(c, true, 0, places)), software_pixels, &worst);
      EXPECT_LE(worst, 2) << "GL at " << where;
      if (!SkiaDrawsAsSoftware(c)) continue;
      where = Compare(DrawSkia(&skia, BuildFrame(c, true, 0, places)), software_pixels, &worst);
      EXPECT_LE(worst, 2) << "Skia at " << where;
    }
  }
}

// While nothing changes under the quad its filtered backdrop is the one of the frame before,
// even when the pixels under it did change; once the quad says they did, it is filtered anew.
TEST_P(GLRendererFiltersGLTest, FilteredBackdropIsKeptWhileNothingUnderTheQuadChanges) {
  FilterCase blur;
  blur.backdrop_filters = Ops({ClampedBlur(3.0f)});
  const std::vector<uint32_t> first = DrawGL(BuildFrame(blur, /*damage_under=*/false));
  const std::vector<uint32_t> kept =
      DrawGL(BuildFrame(blur, /*damage_under=*/false, /*background_shift=*/8));
  const std::vector<uint32_t> moved_background =
      DrawSoftware(BuildFrame(blur, /*damage_under=*/true, /*background_shift=*/8));
  const std::vector<uint32_t> refiltered =
      DrawGL(BuildFrame(blur, /*damage_under=*/true, /*background_shift=*/8));
  // The quad's middle, where only the backdrop shows through.
  const int y = 12 + 16;
  for (int x = 16 + 2; x < 16 + 9; ++x) {
    const size_t i = static_cast<size_t>(y * kFilterFrame.width() + x);
    EXPECT_EQ(kept[i], first[i]) << x;
  }
  int worst = 0;
  Compare(refiltered, moved_background, &worst);
  EXPECT_LE(worst, 2);
  Compare(kept, moved_background, &worst);
  EXPECT_GT(worst, 8);
}

// However many quads show a filtered pass, each shows it as the software renderer does; those
// that show all of it are served by one result.
TEST_P(GLRendererFiltersGLTest, APassShownByManyQuadsIsFilteredOnceForThoseShowingAllOfIt) {
  FilterCase blur;
  blur.filters = Ops({cc::FilterOperation::CreateBlurFilter(3.0f)});
  DrawGL(BuildFrame(blur));
  const int64_t one_quad = renderer_->filter_pixels_spent_for_testing();
  EXPECT_GT(one_quad, 0);
  struct {
    const char* name;
    std::vector<gfx::Vector2d> places;
    bool filtered_once;
  } const kCases[] = {
      {"all of it shown", {{16, 12}, {30, 18}, {10, 10}}, true},
      {"each cut by the frame its own way", {{16, 12}, {40, 28}, {0, 28}}, false},
      {"past the top left", {{-6, -4}}, false},
      {"past the bottom right", {{50, 36}}, false},
      {"past the top right and the bottom left", {{47, -5}, {-7, 33}}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint32_t> gl_pixels = DrawGL(BuildFrame(blur, true, 0, c.places));
    if (c.filtered_once) {
      EXPECT_EQ(renderer_->filter_pixels_spent_for_testing(), one_quad);
    }
    int worst = 0;
    const std::string where =
        Compare(gl_pixels, DrawSoftware(BuildFrame(blur, true, 0, c.places)), &worst);
    EXPECT_LE(worst, 2) << "at " << where;
  }
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(GLRendererFiltersGLTest);

}  // namespace
}  // namespace loom
