/*
 * Checks the software renderer by its pixels: the drawing tests build a list of render passes by
 * hand, draw it through the rig and read colours from the returned bitmap. Child passes are listed
 * before the root that shows them, and within a pass the quad appended first lies on top, so
 * backgrounds are added last. The rig and its renderer live through a whole test, and the tests on
 * leftover pixels and lasting state draw several frames with them. Other tests cover copy
 * requests, filters, drawing on several threads, failed allocations and calls from a wrong thread.
 */
#include "loom/service/display/software/software_renderer.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/test/task_environment.h"
#include "platform/cc/paint/display_item_list.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/cc/paint/paint_image.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/quads/debug_border_draw_quad.h"
#include "platform/frame/quads/picture_draw_quad.h"
#include "platform/frame/quads/shared_element_draw_quad.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/surface_draw_quad.h"
#include "platform/frame/quads/texture_draw_quad.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gfx/geometry/mask_filter_info.h"
#include "platform/gfx/geometry/rrect_f.h"
#include "platform/skia/raster/parallel.h"
#include "testing/display/opaque_cover_cases.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"

namespace loom {
namespace {

constexpr SkColor kBlue = SK_ColorBLUE;
constexpr SkColor kRed = SK_ColorRED;
constexpr SkColor kCyan = 0xFF00FFFF;

// Uses `rect` both as the layer and as its visible part, with no clip. The opaque flag follows the
// opacity alone, so a quad with translucent pixels has to ask for blending itself.
SharedQuadState* AddState(AggregatedRenderPass* pass, const gfx::Rect& rect, float opacity,
                          const gfx::Transform& transform = gfx::Transform()) {
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  state->SetAll(transform, rect, rect, gfx::MaskFilterInfo(), std::nullopt,
                /*are_contents_opaque=*/opacity >= 1.0f, opacity, SkBlendMode::kSrcOver, 0);
  return state;
}

// A picture quad over `rect` whose texture space is `rect` moved to the origin.
void AddPictureQuad(AggregatedRenderPass* pass, const gfx::Rect& rect, float opacity,
                    const gfx::Rect& content_rect, float contents_scale,
                    sk_sp<cc::DisplayItemList> list,
                    PictureDrawQuad::ImageAnimationMap animation_map = {}) {
  auto* quad = pass->CreateAndAppendDrawQuad<PictureDrawQuad>();
  quad->SetAll(AddState(pass, rect, opacity), rect, rect, /*needs_blending=*/true,
               gfx::RectF(gfx::SizeF(rect.size())), rect.size(), /*is_premultiplied=*/true,
               /*nearest_neighbor=*/false, /*force_anti_aliasing_off=*/false, content_rect,
               contents_scale, std::move(animation_map), std::move(list));
}

// The images are 4 by 4, the size that the picture test's source rect takes for granted.
sk_sp<SkImage> SolidImage(SkColor color) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocN32Pixels(4, 4));
  bitmap.eraseColor(color);
  return bitmap.asImage();
}

// The callback keeps the bare `result` pointer, so what it points to must outlive the draw that
// answers the request. It stays null if no answer comes, which is what the tests' ASSERT_TRUE
// looks for.
std::unique_ptr<CopyOutputRequest> CopyRequest(
    std::unique_ptr<CopyOutputResult>* result,
    CopyOutputRequest::ResultFormat format = CopyOutputRequest::ResultFormat::RGBA) {
  return std::make_unique<CopyOutputRequest>(
      format, CopyOutputRequest::ResultDestination::kSystemMemory,
      base::BindOnce([](std::unique_ptr<CopyOutputResult>* out,
                        std::unique_ptr<CopyOutputResult> in) { *out = std::move(in); },
                     result));
}

RendererSettings PartialSwapSettings() {
  RendererSettings settings;
  // Lets a pass's damage rect limit what is redrawn. The scissored clear test needs it, as its
  // second frame damages only a corner.
  settings.partial_swap_enabled = true;
  return settings;
}

class SoftwareRendererTest : public testing::Test {
 protected:
  // Declared before the rig, so it is there when the rig is built and is destroyed after it.
  base::test::TaskEnvironment task_environment_;
  SoftwareRendererRig rig_{PartialSwapSettings()};
};

TEST(SkMatrixIsScaleAndIntegerTranslationTest, AllowsScaleAndNearlyIntegerTranslationOnly) {
  // The translations 3.0002 and 3.0003 bracket the tolerance from both sides, and 2.9998 shows
  // that a value just under an integer counts as near it too. The last three cases are a skew, a
  // perspective term and a scaled homogeneous coordinate, each refused even with no translation at
  // all.
  const struct {
    SkMatrix matrix;
    bool expected;
  } kCases[] = {
      {SkMatrix::Translate(3.0002f, 7.0f), true},
      {SkMatrix::Translate(3.0003f, 7.0f), false},
      {SkMatrix::Translate(2.9998f, -4.0f), true},
      {SkMatrix::Scale(2.5f, 0.3f), true},
      {SkMatrix::MakeAll(1, 0.01f, 0, 0, 1, 0, 0, 0, 1), false},
      {SkMatrix::MakeAll(1, 0, 0, 0, 1, 0, 0.001f, 0, 1), false},
      {SkMatrix::MakeAll(1, 0, 0, 0, 1, 0, 0, 0, 1.001f), false},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(SkMatrixIsScaleAndIntegerTranslation(c.matrix), c.expected);
}

TEST_F(SoftwareRendererTest, DrawsOpaqueAndTranslucentSolidColoursWithCorrectPixels) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
  auto* translucent = root->CreateAndAppendDrawQuad<SolidColorDrawQuad>();
  // The square covers 5 to 15 on both axes, so (0, 0) and (19, 19) show the background and (10,
  // 10) the mix.
  translucent->SetNew(AddState(root, gfx::Rect(5, 5, 10, 10), 0.5f), gfx::Rect(5, 5, 10, 10),
                      gfx::Rect(5, 5, 10, 10), kRed, false);
  AddSolidQuad(root, gfx::Rect(20, 20), {}, kBlue);

  const SkBitmap pixels = rig_.Draw(&passes, gfx::Size(20, 20));
  ASSERT_FALSE(pixels.drawsNothing());
  EXPECT_EQ(pixels.getColor(0, 0), kBlue);
  EXPECT_EQ(pixels.getColor(19, 19), kBlue);
  // Half red over blue, with the opacity truncated to 127/255.
  const SkColor mixed = pixels.getColor(10, 10);
  EXPECT_NEAR(SkColorGetR(mixed), 127, 1);
  EXPECT_NEAR(SkColorGetB(mixed), 128, 1);
  EXPECT_EQ(SkColorGetA(mixed), 255u);
  // Drawing a frame does not present it: the count moves only with SwapBuffers.
  EXPECT_EQ(rig_.output().swap_count(), 0);
  rig_.renderer().SwapBuffers({});
  EXPECT_EQ(rig_.output().swap_count(), 1);
}

// Tells two kinds of undrawable quad apart. The shared element quad leaves a white square, while
// the surface quad leaves no trace: the blue below shows, and not the green the quad was given.
TEST_F(SoftwareRendererTest, UnsupportedQuadsAreWhiteAndSurfaceQuadsDrawNothing) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(30, 10), gfx::Rect(30, 10));
  auto* shared_element = root->CreateAndAppendDrawQuad<SharedElementDrawQuad>();
  shared_element->SetNew(AddState(root, gfx::Rect(0, 0, 10, 10), 1.0f), gfx::Rect(0, 0, 10, 10),
                         gfx::Rect(0, 0, 10, 10), SharedElementResourceId());
  auto* surface = root->CreateAndAppendDrawQuad<SurfaceDrawQuad>();
  surface->SetNew(AddState(root, gfx::Rect(10, 0, 10, 10), 1.0f), gfx::Rect(10, 0, 10, 10),
                  gfx::Rect(10, 0, 10, 10), SurfaceRange(), SK_ColorGREEN, false);
  AddSolidQuad(root, gfx::Rect(30, 10), {}, kBlue);

  const SkBitmap pixels = rig_.Draw(&passes, gfx::Size(30, 10));
  EXPECT_EQ(pixels.getColor(5, 5), SK_ColorWHITE);
  EXPECT_EQ(pixels.getColor(15, 5), kBlue);
}

TEST_F(SoftwareRendererTest, DebugBorderDrawsTopRightAndBottomEdges) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
  auto* border = root->CreateAndAppendDrawQuad<DebugBorderDrawQuad>();
  // The rect spans 4 to 14, so its last own pixel is 13. The samples at 14 therefore also show
  // that a border of width 2 reaches past the rect.
  border->SetNew(AddState(root, gfx::Rect(4, 4, 10, 10), 1.0f), gfx::Rect(4, 4, 10, 10),
                 gfx::Rect(4, 4, 10, 10), kRed, 2);
  AddSolidQuad(root, gfx::Rect(20, 20), {}, kBlue);

  const SkBitmap pixels = rig_.Draw(&passes, gfx::Size(20, 20));
  EXPECT_EQ(pixels.getColor(9, 4), kRed);   // top
  EXPECT_EQ(pixels.getColor(14, 9), kRed);  // right
  EXPECT_EQ(pixels.getColor(9, 14), kRed);  // bottom
  EXPECT_EQ(pixels.getColor(4, 9), kBlue);  // no left edge
  EXPECT_EQ(pixels.getColor(9, 9), kBlue);
}

TEST_F(SoftwareRendererTest, TextureQuadDrawsTheSharedBitmapOverItsBackground) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(20, 10), gfx::Rect(20, 10));
  const ResourceId green = rig_.ImportSolidResource(gfx::Size(4, 4), SK_ColorGREEN);
  // A fully transparent bitmap, so the red expected from the second quad can only be that quad's
  // background colour.
  const ResourceId clear = rig_.ImportSolidResource(gfx::Size(4, 4), SK_ColorTRANSPARENT);
  const float opacity[4] = {1, 1, 1, 1};
  auto* texture = root->CreateAndAppendDrawQuad<TextureDrawQuad>();
  // The texture coordinates run from (0, 0) to (1, 1), so the whole 4 by 4 bitmap is stretched
  // over the 10 by 10 quad.
  texture->SetNew(AddState(root, gfx::Rect(0, 0, 10, 10), 1.0f), gfx::Rect(0, 0, 10, 10),
                  gfx::Rect(0, 0, 10, 10), false, green, true, gfx::PointF(), gfx::PointF(1, 1),
                  SK_ColorTRANSPARENT, opacity, false, true, false,
                  gfx::ProtectedVideoType::kClear);
  auto* with_background = root->CreateAndAppendDrawQuad<TextureDrawQuad>();
  with_background->SetNew(AddState(root, gfx::Rect(10, 0, 10, 10), 1.0f), gfx::Rect(10, 0, 10, 10),
                          gfx::Rect(10, 0, 10, 10), true, clear, true, gfx::PointF(),
                          gfx::PointF(1, 1), kRed, opacity, false, true, false,
                          gfx::ProtectedVideoType::kClear);
  AddSolidQuad(root, gfx::Rect(20, 10), {}, kBlue);

  const SkBitmap pixels = rig_.Draw(&passes, gfx::Size(20, 10));
  EXPECT_EQ(pixels.getColor(5, 5), SK_ColorGREEN);
  EXPECT_EQ(pixels.getColor(15, 5), kRed);
}

// The recorded rects are in layer units. The contents scale takes them to content space, and the
// content rect then picks the part that fills the quad. Both sizes here are 10 by 8, so no further
// scaling comes in.
TEST_F(SoftwareRendererTest, PictureQuadRastersItsContentRectAtItsContentsScale) {
  auto list = sk_make_sp<cc::DisplayItemList>();
  list->paint_op_buffer().push(
      cc::DrawRectOp{SkRect::MakeXYWH(0, 0, 3, 2), SkPaint(SkColor4f{1, 0, 0, 1})});
  list->paint_op_buffer().push(
      cc::DrawRectOp{SkRect::MakeXYWH(3, 1, 4, 2), SkPaint(SkColor4f{0, 1, 0, 1})});
  // Left of the content rectangle: clipped away.
  list->paint_op_buffer().push(
      cc::DrawRectOp{SkRect::MakeXYWH(0, 3, 1, 1), SkPaint(SkColor4f{1, 1, 1, 1})});
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
  AddPictureQuad(root, gfx::Rect(5, 5, 10, 8), 1.0f, gfx::Rect(2, 0, 10, 8), 2.0f, list);
  AddPictureQuad(root, gfx::Rect(0, 15, 5, 5), 1.0f, gfx::Rect(5, 5), 1.0f, nullptr);
  AddSolidQuad(root, gfx::Rect(20, 20), {}, kBlue);

  const SkBitmap pixels = rig_.Draw(&passes, gfx::Size(20, 20));
  // Layer (0, 0, 3, 2) at scale 2 is content (0, 0, 6, 4); from content x 2 on it lands at the
  // quad's origin (5, 5): window (5, 5)-(9, 9).
  EXPECT_EQ(pixels.getColor(5, 5), kRed);
  // The last red pixel of the window rect (5, 5)-(9, 9), whose right and bottom edges are
  // exclusive. The next check, one row above the quad, guards against spill.
  EXPECT_EQ(pixels.getColor(8, 8), kRed);
  EXPECT_EQ(pixels.getColor(8, 4), kBlue);
  // Layer (3, 1, 4, 2) is content (6, 2)-(14, 6), cut at the content rectangle's right edge
  // (content x 12): window (9, 7)-(15, 11).
  EXPECT_EQ(pixels.getColor(9, 7), SK_ColorGREEN);
  EXPECT_EQ(pixels.getColor(14, 10), SK_ColorGREEN);
  EXPECT_EQ(pixels.getColor(15, 10), kBlue);
  EXPECT_EQ(pixels.getColor(12, 11), kBlue);
  EXPECT_EQ(pixels.getColor(4, 12), kBlue);
  // A quad without a recording draws nothing.
  EXPECT_EQ(pixels.getColor(2, 17), kBlue);
}

TEST_F(SoftwareRendererTest, PictureQuadFadesByItsOpacityAndShowsTheAnimatedFrame) {
  // Frame 0 is red and frame 1 green, so the colour alone tells which frame was drawn.
  const cc::PaintImage image(cc::PaintImage::GetNextId(),
                             {SolidImage(kRed), SolidImage(SK_ColorGREEN)});
  auto list = sk_make_sp<cc::DisplayItemList>();
  list->paint_op_buffer().push(cc::DrawImageRectOp{
      image, SkRect::MakeWH(4, 4), SkRect::MakeWH(4, 4), SkSamplingOptions(), std::nullopt});
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(10, 4), gfx::Rect(10, 4));
  // Scaled to 8 by 8 and cut to its middle, through the fading canvas.
  AddPictureQuad(root, gfx::Rect(0, 0, 4, 4), 0.5f, gfx::Rect(2, 2, 4, 4), 2.0f, list,
                 {{image.stable_id(), 1}});
  // The same recording without an animation map, kept two pixels apart from the first quad so that
  // spill between them would show.
  AddPictureQuad(root, gfx::Rect(6, 0, 4, 4), 1.0f, gfx::Rect(4, 4), 1.0f, list);
  AddSolidQuad(root, gfx::Rect(10, 4), {}, kBlue);

  const SkBitmap pixels = rig_.Draw(&passes, gfx::Size(10, 4));
  const SkColor faded_green = pixels.getColor(2, 2);
  // Half green over blue. The half is expected as 128 of 255 here, where the solid colour test
  // expects 127; the tolerance of 1 takes either.
  EXPECT_EQ(SkColorGetR(faded_green), 0u);
  EXPECT_NEAR(SkColorGetG(faded_green), 128, 1);
  EXPECT_NEAR(SkColorGetB(faded_green), 127, 1);
  // The image's 8 by 8 pixels are cut to (2, 2)-(6, 6), so the quad's corner lies well inside the
  // image and must look like its middle.
  EXPECT_EQ(pixels.getColor(0, 0), faded_green);
  EXPECT_EQ(pixels.getColor(4, 2), kBlue);
  // Without an entry in the animation map the default frame shows.
  EXPECT_EQ(pixels.getColor(8, 2), kRed);
}

TEST_F(SoftwareRendererTest, RenderPassQuadShowsTheChildPassAndCopiesReadItsPixels) {
  std::unique_ptr<CopyOutputResult> child_copy;
  std::unique_ptr<CopyOutputResult> scaled_copy;
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(8, 8), gfx::Rect(8, 8));
  // Two halves of different colours, so that a flipped or shifted child pass would be noticed.
  AddSolidQuad(child, gfx::Rect(0, 0, 8, 4), {}, kRed);
  AddSolidQuad(child, gfx::Rect(0, 4, 8, 4), {}, SK_ColorGREEN);
  child->copy_requests.push_back(CopyRequest(&child_copy));
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, gfx::Rect(20, 20), gfx::Rect(20, 20));
  gfx::Transform offset;
  offset.Translate(6, 6);
  AddRenderPassQuad(root, gfx::Rect(8, 8), 1, {.transform = offset});
  AddSolidQuad(root, gfx::Rect(20, 20), {}, kBlue);
  auto scaled = CopyRequest(&scaled_copy);
  // From 2 to 1, which halves the 20 by 20 root to 10 by 10.
  scaled->SetScaleRatio(gfx::Vector2d(2, 2), gfx::Vector2d(1, 1));
  root->copy_requests.push_back(std::move(scaled));
  rig_.settings().disable_render_pass_bypassing = true;

  const SkBitmap pixels = rig_.Draw(&passes, gfx::Size(20, 20));
  // The child lies at (6, 6) to (14, 14). Window (7, 7) is its pixel (1, 1), in the red half; (12,
  // 12) is its (6, 6), in the green half; (5, 5) and (14, 14) are the first pixels outside on
  // either side.
  EXPECT_EQ(pixels.getColor(5, 5), kBlue);
  EXPECT_EQ(pixels.getColor(7, 7), kRed);
  EXPECT_EQ(pixels.getColor(12, 12), SK_ColorGREEN);
  EXPECT_EQ(pixels.getColor(14, 14), kBlue);

  ASSERT_TRUE(child_copy);
  ASSERT_EQ(child_copy->rect().size(), gfx::Size(8, 8));
  const SkBitmap& child_pixels = child_copy->AsSkBitmap();
  EXPECT_EQ(child_pixels.getColor(3, 1), kRed);
  EXPECT_EQ(child_pixels.getColor(3, 6), SK_ColorGREEN);
  // 8 by 8 pixels need 64 luma bytes, and 4 by 4 in each chroma plane, which is halved both ways.
  std::vector<uint8_t> y(64), u(16), v(16);
  ASSERT_TRUE(child_copy->ReadI420Planes(y.data(), 8, u.data(), 4, v.data(), 4));
  // Limited range runs from 16 over 219 steps. Red weighs 0.2126 in BT.709, so 16 + 46.6 gives 63;
  // green weighs 0.7152, so 16 + 156.6 gives 173. The first byte is in the red half and the last
  // in the green.
  EXPECT_NEAR(y[0], 63, 2);    // BT.709 limited range red
  EXPECT_NEAR(y[63], 173, 2);  // and green

  ASSERT_TRUE(scaled_copy);
  ASSERT_EQ(scaled_copy->rect().size(), gfx::Size(10, 10));
  EXPECT_EQ(scaled_copy->AsSkBitmap().getColor(0, 0), kBlue);
  // Halved with a smoothing filter: mostly the red of the pass, softened by its neighbours.
  const SkColor scaled_red = scaled_copy->AsSkBitmap().getColor(4, 4);
  // Output pixel (4, 4) stands for window pixels 8 and 9 on both axes, which are rows 2 and 3 of
  // the child. Green begins at row 4, right beside them, hence the bounds in place of an exact
  // red.
  EXPECT_GT(SkColorGetR(scaled_red), 0xC0u);
  EXPECT_LT(SkColorGetG(scaled_red), 0x40u);
  EXPECT_LT(SkColorGetB(scaled_red), 0x40u);
}

TEST_F(SoftwareRendererTest, CopyResultsReportTheFormatTheyWereAskedFor) {
  using Format = CopyOutputRequest::ResultFormat;
  // A fresh pass list and result for each format, so no round can pass on the answer of another.
  for (Format format : {Format::RGBA, Format::I420_PLANES, Format::NV12_PLANES}) {
    SCOPED_TRACE(static_cast<int>(format));
    std::unique_ptr<CopyOutputResult> copy;
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(4, 4), gfx::Rect(4, 4));
    AddSolidQuad(root, gfx::Rect(4, 4), {}, kRed);
    root->copy_requests.push_back(CopyRequest(&copy, format));
    rig_.Draw(&passes, gfx::Size(4, 4));

    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->format(), format);
    std::vector<uint8_t> y(16), u(4), v(4);
    // Reading I420 planes has to work whatever format was asked for, so the RGBA result must
    // convert its pixels and the NV12 one must hand out its chroma as two planes.
    ASSERT_TRUE(copy->ReadI420Planes(y.data(), 4, u.data(), 2, v.data(), 2));
    EXPECT_NEAR(y[0], 63, 2);  // BT.709 limited range red
  }
}

// Written in place, an I420 copy of an odd area at an odd offset has the planes the read-back
// result gives, and nothing beyond its rows; a scaled copy is read back as before.
TEST_F(SoftwareRendererTest, CopyIntoAnI420DestinationGivesTheReadBackPlanes) {
  using Format = CopyOutputRequest::ResultFormat;
  // Odd on purpose: 45 by 21 pixels need chroma planes of 23 by 11, rounded up, and the odd corner
  // puts the chroma pairs out of step with the even pixels of the pass.
  const gfx::Rect area(3, 5, 45, 21);
  // Wider than the 45 luma and 23 chroma bytes in a row, which leaves 7 and 4 bytes of padding
  // where a write past the row's end would show.
  constexpr int kYStride = 52, kChromaStride = 27;
  // Planes filled with one known byte, so that bytes nobody wrote can be told from written ones.
  // Destination() hands out bare pointers into the vectors, so the object must stay in place until
  // the draw is done.
  struct Planes {
    std::vector<uint8_t> y = std::vector<uint8_t>(kYStride * 21, 0xA5);
    std::vector<uint8_t> u = std::vector<uint8_t>(kChromaStride * 11, 0xA5);
    std::vector<uint8_t> v = std::vector<uint8_t>(kChromaStride * 11, 0xA5);
    I420PlanesDestination Destination() {
      return {y.data(), kYStride, u.data(), kChromaStride, v.data(), kChromaStride};
    }
  };
  Planes written, read_back, scaled;
  std::unique_ptr<CopyOutputResult> written_result, read_back_result, scaled_result;
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(64, 40), gfx::Rect(64, 40));
  gfx::Transform rotation;
  rotation.Rotate(17);
  // The slanted edges give the area anti-aliased pixels of many shades, a harder comparison than
  // flat colour.
  AddSolidQuad(root, gfx::Rect(20, -10, 30, 30), {rotation}, kCyan);
  AddSolidQuad(root, gfx::Rect(0, 0, 31, 19), {}, kRed);
  AddSolidQuad(root, gfx::Rect(64, 40), {}, kBlue);
  // With null `planes` the request names no destination, and its pixels stay in the result to be
  // read back.
  auto request = [&](std::unique_ptr<CopyOutputResult>* result, Planes* planes) {
    auto copy = CopyRequest(result, Format::I420_PLANES);
    copy->set_area(area);
    if (planes) copy->set_i420_destination(planes->Destination());
    return copy;
  };
  // All three requests hang on the same pass, so they copy the same pixels and can be compared
  // without drawing twice.
  root->copy_requests.push_back(request(&written_result, &written));
  root->copy_requests.push_back(request(&read_back_result, nullptr));
  root->copy_requests.push_back(request(&scaled_result, &scaled));
  root->copy_requests.back()->SetScaleRatio(gfx::Vector2d(2, 2), gfx::Vector2d(1, 1));
  rig_.Draw(&passes, gfx::Size(64, 40));

  ASSERT_TRUE(written_result && read_back_result && scaled_result);
  EXPECT_TRUE(written_result->WroteI420Destination());
  EXPECT_EQ(written_result->rect(), read_back_result->rect());
  ASSERT_TRUE(read_back_result->ReadI420Planes(read_back.y.data(), kYStride, read_back.u.data(),
                                               kChromaStride, read_back.v.data(), kChromaStride));
  // Whole vectors are compared, padding included. Both sides began with the same fill, so a byte
  // written past a row on one side alone makes them differ.
  EXPECT_EQ(written.y, read_back.y);
  EXPECT_EQ(written.u, read_back.u);
  EXPECT_EQ(written.v, read_back.v);
  EXPECT_FALSE(scaled_result->WroteI420Destination());
  // A new Planes holds just the fill, so this shows that the scaled copy left its destination
  // alone. The result is then read into the same buffers, which are large enough because the
  // halved picture is smaller.
  EXPECT_EQ(scaled.y, Planes().y);
  EXPECT_TRUE(scaled_result->ReadI420Planes(scaled.y.data(), kYStride, scaled.u.data(),
                                            kChromaStride, scaled.v.data(), kChromaStride));
}

// The first frame paints everything red. The second has no quads and damages only the corner (0,
// 0, 5, 5), so what that corner shows afterwards depends on the clear alone.
TEST_F(SoftwareRendererTest, ScissoredClearClearsOnlyPassesWithATransparentBackground) {
  for (bool transparent_background : {false, true}) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
    AddSolidQuad(root, gfx::Rect(20, 20), {}, kRed);
    rig_.Draw(&passes, gfx::Size(20, 20));

    root = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(0, 0, 5, 5));
    root->has_transparent_background = transparent_background;
    const SkBitmap pixels = rig_.Draw(&passes, gfx::Size(20, 20));
    // The cleared corner comes back from the rig as opaque black. A pass that does not have a
    // transparent background keeps the red of the frame before.
    EXPECT_EQ(pixels.getColor(2, 2), transparent_background ? SK_ColorBLACK : kRed);
    // Outside the damage the old pixels must survive, whether the pass is cleared or not.
    EXPECT_EQ(pixels.getColor(10, 10), kRed);
  }
}

TEST_F(SoftwareRendererTest, PassTooLargeToAllocateIsSkippedWithoutEndingTheProcess) {
  AggregatedRenderPassList passes;
  // 40000 by 30000 pixels of 4 bytes come to 4.8 billion bytes, more than a 32-bit size can hold.
  AggregatedRenderPass* huge =
      AddRenderPass(&passes, 1, gfx::Rect(40000, 30000), gfx::Rect(40000, 30000));
  AddSolidQuad(huge, gfx::Rect(40000, 30000), {}, kRed);
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, gfx::Rect(20, 20), gfx::Rect(20, 20));
  AddRenderPassQuad(root, gfx::Rect(10, 10), 1);
  AddSolidQuad(root, gfx::Rect(20, 20), {}, kBlue);
  rig_.settings().disable_render_pass_bypassing = true;

  const SkBitmap pixels = rig_.Draw(&passes, gfx::Size(20, 20));
  // The pass is left without a bitmap, so the quad showing it draws nothing and the root's blue
  // stays visible at (5, 5). The rest of the frame has to be drawn as usual.
  EXPECT_FALSE(
      rig_.renderer().HasAllocatedResourcesForTesting(AggregatedRenderPassId::FromUnsafeValue(1)));
  EXPECT_EQ(pixels.getColor(5, 5), kBlue);
}

// A quad showing pass `child_id` over `rect`, with the given opacity and mask.
AggregatedRenderPassDrawQuad* AddPassQuad(AggregatedRenderPass* pass, const gfx::Rect& rect,
                                          uint64_t child_id, float opacity,
                                          ResourceId mask = kInvalidResourceId) {
  auto* quad = pass->CreateAndAppendDrawQuad<AggregatedRenderPassDrawQuad>();
  // The mask is declared as 4 by 4 and used in full, so masks passed in must have that size. The
  // content rect equals `rect` and the filter scale is 1, so one pixel of the pass lands on one
  // pixel of the quad.
  quad->SetAll(AddState(pass, rect, opacity), rect, rect, true,
               AggregatedRenderPassId::FromUnsafeValue(child_id), mask, gfx::RectF(0, 0, 1, 1),
               gfx::Size(4, 4), gfx::Vector2dF(1, 1), gfx::PointF(), gfx::RectF(rect), false, 1.0f,
               true);
  return quad;
}

TEST_F(SoftwareRendererTest, BackdropFiltersApplyBehindVisibleUnmaskedPassesOnly) {
  rig_.settings().disable_render_pass_bypassing = true;
  // A mask whose shared bitmap never arrived.
  TransferableResource unregistered;
  // The resource is imported, but no pixels are ever registered for its newly generated id, so
  // locking it for the draw gives no image.
  unregistered.id = ResourceId::FromUnsafeValue(77);
  unregistered.is_software = true;
  unregistered.size = gfx::Size(4, 4);
  unregistered.format = RGBA_8888;
  unregistered.mailbox_holder.mailbox = SharedBitmap::GenerateId();
  const ResourceId missing_mask = rig_.ImportResource(unregistered);
  const struct {
    float opacity;
    ResourceId mask;
    SkColor expected;
  } kCases[] = {
      {1.0f, kInvalidResourceId, kCyan},
      {0.0f, kInvalidResourceId, kRed},
      {1.0f, missing_mask, kRed},
  };
  // The child has no quads of its own, so a change in colour comes from the backdrop filter:
  // inverted red is cyan. Opacity 0 skips the filter, and a mask without an image drops the whole
  // quad, so both leave the red as it was.
  for (const auto& c : kCases) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(10, 10), gfx::Rect(10, 10));
    child->backdrop_filters.Append(cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f));
    AggregatedRenderPass* root = AddRenderPass(&passes, 2, gfx::Rect(20, 20), gfx::Rect(20, 20));
    AddPassQuad(root, gfx::Rect(10, 10), 1, c.opacity, c.mask);
    AddSolidQuad(root, gfx::Rect(20, 20), {}, kRed);
    const SkBitmap pixels = rig_.Draw(&passes, gfx::Size(20, 20));
    EXPECT_EQ(pixels.getColor(5, 5), c.expected) << c.opacity;
    // Outside the quad, where the filter must not reach in any of the cases.
    EXPECT_EQ(pixels.getColor(15, 15), kRed);
  }
}

TEST_F(SoftwareRendererTest, TranslucentPassFadesItsFilteredBackdrop) {
  rig_.settings().disable_render_pass_bypassing = true;
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(10, 10), gfx::Rect(10, 10));
  child->backdrop_filters.Append(cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f));
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, gfx::Rect(20, 20), gfx::Rect(20, 20));
  AddPassQuad(root, gfx::Rect(10, 10), 1, 0.5f);
  AddSolidQuad(root, gfx::Rect(20, 20), {}, kRed);

  // Half cyan over red.
  const SkColor faded = rig_.Draw(&passes, gfx::Size(20, 20)).getColor(5, 5);
  // Red keeps half of its 255 from the plain backdrop, and green and blue get half of theirs from
  // the inverted one, so all three channels meet at a mid grey.
  EXPECT_NEAR(SkColorGetR(faded), 128, 2);
  EXPECT_NEAR(SkColorGetG(faded), 128, 2);
  EXPECT_NEAR(SkColorGetB(faded), 128, 2);
}

TEST_F(SoftwareRendererTest, BackdropFilterBoundsLimitTheFilteredBackdrop) {
  rig_.settings().disable_render_pass_bypassing = true;
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(10, 10), gfx::Rect(10, 10));
  child->backdrop_filters.Append(cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f));
  // The left 5 of the quad's 10 columns, with square corners.
  child->backdrop_filter_bounds = gfx::RRectF(gfx::RectF(0, 0, 5, 10), 0);
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, gfx::Rect(20, 20), gfx::Rect(20, 20));
  AddPassQuad(root, gfx::Rect(10, 10), 1, 1.0f);
  AddSolidQuad(root, gfx::Rect(20, 20), {}, kRed);

  const SkBitmap pixels = rig_.Draw(&passes, gfx::Size(20, 20));
  EXPECT_EQ(pixels.getColor(2, 5), kCyan);
  // Inside the quad but outside the bounds the backdrop has to stay as it was, neither inverted
  // nor erased.
  EXPECT_EQ(pixels.getColor(7, 5), kRed);
}

// A zoom lens sits where the backdrop filter's clipping offset puts it: over the whole backdrop
// of a quad inside the output, and shifted by the 10 pixels the quad reaches past the output's
// right edge otherwise, which moves it off the part of the backdrop that is read back.
TEST_F(SoftwareRendererTest, BackdropOfAQuadPastTheRightEdgeIsReadInsideAndFilteredWithTheOffset) {
  rig_.settings().disable_render_pass_bypassing = true;
  const struct {
    int output_width;
    int64_t backdrop_pixels;
    SkColor at_quad_left;
  } kCases[] = {
      // Magnified about the backdrop's centre (x 20): the red stripe at x 10 to 12 gives way.
      {40, 20 * 20, kBlue},
      {20, 10 * 20, kRed},
  };
  for (const auto& c : kCases) {
    const gfx::Rect output(c.output_width, 20);
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
    child->has_transparent_background = true;
    child->backdrop_filters.Append(cc::FilterOperation::CreateZoomFilter(2.0f, 0));
    AggregatedRenderPass* root = AddRenderPass(&passes, 2, output, output);
    // Moves the quad to x 10 to 30. The output of width 40 holds all of it, while the one of width
    // 20 cuts off its right half.
    AggregatedRenderPassDrawQuad* quad = AddRenderPassQuad(
        root, gfx::Rect(20, 20), 1, {.transform = gfx::Transform::MakeTranslation(10, 0)});
    quad->filters_scale = gfx::Vector2dF(1, 1);
    AddSolidQuad(root, gfx::Rect(10, 0, 2, 20), {}, kRed);
    AddSolidQuad(root, output, {}, kBlue);

    const SkBitmap pixels = rig_.Draw(&passes, output.size());
    // The budget is charged by the area read back, so this number shows that the backdrop was cut
    // to the output: 400 pixels for the whole quad, 200 for the half that is left.
    EXPECT_EQ(rig_.renderer().filter_pixels_spent_for_testing(), c.backdrop_pixels)
        << c.output_width;
    // With the lens in place at zoom 2, x 10 shows what lies at 20 + (10 - 20) / 2 = 15, which is
    // blue. With the lens moved away the pixel stays unmagnified and keeps the red stripe.
    EXPECT_EQ(pixels.getColor(10, 5), c.at_quad_left) << c.output_width;
  }
}

TEST_F(SoftwareRendererTest, MaskAndFiltersShapeTheRenderPassQuad) {
  rig_.settings().disable_render_pass_bypassing = true;
  // Equal in size and different only in alpha: the first lets the pass through, the second hides
  // it.
  const ResourceId opaque_mask = rig_.ImportSolidResource(gfx::Size(4, 4), SK_ColorWHITE);
  const ResourceId clear_mask = rig_.ImportSolidResource(gfx::Size(4, 4), SK_ColorTRANSPARENT);
  AggregatedRenderPassList passes;
  AggregatedRenderPass* masked = AddRenderPass(&passes, 1, gfx::Rect(10, 10), gfx::Rect(10, 10));
  AddSolidQuad(masked, gfx::Rect(10, 10), {}, kRed);
  AggregatedRenderPass* filtered = AddRenderPass(&passes, 2, gfx::Rect(10, 10), gfx::Rect(10, 10));
  AddSolidQuad(filtered, gfx::Rect(10, 10), {}, kRed);
  filtered->filters.Append(cc::FilterOperation(cc::FilterOperation::INVERT, 1.0f));
  AggregatedRenderPass* root = AddRenderPass(&passes, 3, gfx::Rect(20, 20), gfx::Rect(20, 20));
  // Pass 1 is shown twice, first through the opaque mask and then through the clear one, so the
  // mask alone decides between red at (5, 5) and blue at (5, 15).
  AddPassQuad(root, gfx::Rect(10, 10), 1, 1.0f, opaque_mask);
  AggregatedRenderPassDrawQuad* hidden = AddPassQuad(root, gfx::Rect(10, 10), 1, 1.0f, clear_mask);
  // A quad sees its state as const, so the cast is what lets the test move it after AddPassQuad.
  // The transform was the identity until now, so the translation is the final position.
  const_cast<SharedQuadState*>(hidden->shared_quad_state)
      ->quad_to_target_transform.Translate(0, 10);
  AggregatedRenderPassDrawQuad* filtered_quad = AddPassQuad(root, gfx::Rect(10, 10), 2, 1.0f);
  const_cast<SharedQuadState*>(filtered_quad->shared_quad_state)
      ->quad_to_target_transform.Translate(10, 10);
  AddSolidQuad(root, gfx::Rect(20, 20), {}, kBlue);

  const SkBitmap pixels = rig_.Draw(&passes, gfx::Size(20, 20));
  EXPECT_EQ(pixels.getColor(5, 5), kRed);
  EXPECT_EQ(pixels.getColor(5, 15), kBlue);
  // Red inverted by the pass's own filter. The remaining quarter, checked next, has no quad and
  // shows that nothing spilled into it.
  EXPECT_EQ(pixels.getColor(15, 15), kCyan);
  EXPECT_EQ(pixels.getColor(15, 5), kBlue);
}

// A shadow falls on the frame from content far past its edge, beyond any margin kept around
// what is seen: the filter still reads that content.
TEST_F(SoftwareRendererTest, AShadowCastFromFarPastTheFrameIsDrawn) {
  rig_.settings().disable_render_pass_bypassing = true;
  AggregatedRenderPassList passes;
  AggregatedRenderPass* child = AddRenderPass(&passes, 1, gfx::Rect(10, 10), gfx::Rect(10, 10));
  child->has_transparent_background = true;
  AddSolidQuad(child, gfx::Rect(10, 10), {}, kRed);
  child->filters.Append(
      cc::FilterOperation::CreateDropShadowFilter(gfx::Point(300, 0), 0.0f, SK_ColorBLACK));
  AggregatedRenderPass* root = AddRenderPass(&passes, 2, gfx::Rect(20, 20), gfx::Rect(20, 20));
  AggregatedRenderPassDrawQuad* quad = AddPassQuad(root, gfx::Rect(10, 10), 1, 1.0f);
  // Puts the content at x -295 to -285, out of sight. The shadow falls 300 further right, at x 5
  // to 15, and on rows 5 to 15, so (10, 10) lies in it and (2, 10) just left of it.
  const_cast<SharedQuadState*>(quad->shared_quad_state)
      ->quad_to_target_transform.Translate(-295, 5);
  AddSolidQuad(root, gfx::Rect(20, 20), {}, kBlue);

  const SkBitmap pixels = rig_.Draw(&passes, gfx::Size(20, 20));
  EXPECT_EQ(pixels.getColor(10, 10), SK_ColorBLACK);
  EXPECT_EQ(pixels.getColor(2, 10), kBlue);
}

// A frame large enough that its root pass is drawn in bands on several threads: textured quads
// (scaled, rotated, translucent) across the bands' edges, anti-aliased edges, a blurred pass and
// a pass that blurs and reads its backdrop across them, a multiplied pass.
void AddBandedScene(AggregatedRenderPassList* passes, ResourceId image, const gfx::Size& size) {
  AggregatedRenderPass* blurred = AddRenderPass(passes, 1, gfx::Rect(120, 90), gfx::Rect(120, 90));
  // Leaves a clear margin of 20 pixels or more on each side of the red, so that a blur of 6 has
  // room to spread inside the pass.
  AddSolidQuad(blurred, gfx::Rect(20, 20, 80, 50), {}, kRed);
  blurred->filters.Append(cc::FilterOperation::CreateBlurFilter(6.0f));
  AggregatedRenderPass* backdrop = AddRenderPass(passes, 2, gfx::Rect(300, 160), gfx::Rect(300, 160));
  AddSolidQuad(backdrop, gfx::Rect(40, 40, 60, 60), {}, 0x8000FF00);
  backdrop->backdrop_filters.Append(cc::FilterOperation::CreateBlurFilter(4.0f));
  AggregatedRenderPass* multiplied = AddRenderPass(passes, 3, gfx::Rect(200, 300), gfx::Rect(200, 300));
  AddSolidQuad(multiplied, gfx::Rect(200, 300), {}, 0xFF80C040);
  AggregatedRenderPass* root = AddRenderPass(passes, 4, gfx::Rect(size), gfx::Rect(size));
  // Moves a quad from the origin and returns its state, so that a caller can change more of it.
  // The translation adds to what is there, so it is meant to be called once per quad.
  const auto place = [](AggregatedRenderPassDrawQuad* quad, int x, int y) {
    auto* state = const_cast<SharedQuadState*>(quad->shared_quad_state);
    state->quad_to_target_transform.Translate(x, y);
    return state;
  };
  // The pass quads go in ahead of the textures and so lie above them, which gives the backdrop
  // blur and the multiply some detail to work on.
  place(AddPassQuad(root, gfx::Rect(300, 160), 2, 1.0f), 350, 420);
  place(AddPassQuad(root, gfx::Rect(120, 90), 1, 0.75f), 61, 333);
  place(AddPassQuad(root, gfx::Rect(200, 300), 3, 1.0f), 700, 150)->blend_mode =
      SkBlendMode::kMultiply;
  const float opacity[4] = {1, 1, 1, 1};
  // The sizes grow from 50 by 35 to 211 by 150 while the corner moves 37 right and 41 down each
  // time. The last three wrap round to the top, at y 11, 52 and 93. Every third quad is turned,
  // every fourth is translucent, and the even ones use nearest sampling, so the variations meet in
  // many combinations.
  for (int i = 0; i < 24; ++i) {
    gfx::Transform transform;
    transform.Translate(37 * i % 900, 41 * i % 850);
    if (i % 3 == 0) transform.Rotate(11.0 * i);
    const gfx::Rect rect(0, 0, 50 + 7 * i, 35 + 5 * i);
    auto* quad = root->CreateAndAppendDrawQuad<TextureDrawQuad>();
    quad->SetNew(AddState(root, rect, i % 4 == 0 ? 0.6f : 1.0f, transform), rect, rect,
                 /*needs_blending=*/true, image, /*premultiplied=*/true, gfx::PointF(),
                 gfx::PointF(1, 1), SK_ColorTRANSPARENT, opacity, false,
                 /*nearest_neighbor=*/i % 2 == 0, false, gfx::ProtectedVideoType::kClear);
  }
  gfx::Transform rotated;
  rotated.Translate(500, 100);
  rotated.Rotate(30);
  AddSolidQuad(root, gfx::Rect(400, 300), {rotated}, 0xC0336699);
  AddSolidQuad(root, gfx::Rect(size), {}, kBlue);
}

TEST_F(SoftwareRendererTest, FrameDrawnInBandsMatchesTheFrameDrawnOnOneThread) {
  rig_.settings().disable_render_pass_bypassing = true;
  const gfx::Size size(1040, 1010);
  const ResourceId image = rig_.ImportSoftwareResource(gfx::Size(37, 29), [](int x, int y) {
    // The alpha runs from 64 to 255, so the texture is mostly translucent and the order of
    // blending matters in the result.
    const SkColor color = SkColorSetARGB(64 + (x * 5 + y * 7) % 192, x * 7 % 256, y * 9 % 256,
                                         (x + y) * 3 % 256);
    return SkPreMultiplyColor(color);
  });
  SkBitmap drawn[2];
  // Index 0 holds the frame drawn with the width capped at 1, index 1 the one drawn without a cap.
  for (int width_cap : {1, 0}) {
    skia_raster::SetParallelWidthForTesting(width_cap);
    AggregatedRenderPassList passes;
    AddBandedScene(&passes, image, size);
    drawn[width_cap == 0] = rig_.Draw(&passes, size);
  }
  // The setting is global, so it is put back before the assertions: a failing ASSERT returns at
  // once and would leave it set for later tests.
  skia_raster::SetParallelWidthForTesting(0);
  // Checked first because the loop takes row addresses, which an empty bitmap does not have.
  ASSERT_EQ(drawn[0].width(), size.width());
  ASSERT_EQ(drawn[1].width(), size.width());
  for (int y = 0; y < size.height(); ++y) {
    // Compares bytes with no tolerance, 4 for each pixel: a split into bands may not change even a
    // rounding.
    ASSERT_EQ(std::memcmp(drawn[0].getAddr32(0, y), drawn[1].getAddr32(0, y), size.width() * 4), 0)
        << "row " << y;
  }
}

// Fills pass 1 (120 x 100) and the 240 x 160 root with `pixel` as a frame would leave them.
void AddFilledFrame(AggregatedRenderPassList* passes, SoftwareRendererRig& rig,
                    const std::function<SkPMColor(int x, int y)>& pixel) {
  const float opacity[4] = {1, 1, 1, 1};
  // The ids and sizes match those of the frame that TransparentPassesShowNothingOfTheFrameBefore
  // draws next, so its passes meet the pixels left here.
  for (const auto& [id, size] : {std::pair{1, gfx::Size(120, 100)}, {2, gfx::Size(240, 160)}}) {
    AggregatedRenderPass* pass = AddRenderPass(passes, id, gfx::Rect(size), gfx::Rect(size));
    const gfx::Rect rect(size);
    auto* fill = pass->CreateAndAppendDrawQuad<TextureDrawQuad>();
    fill->SetNew(AddState(pass, rect, 1.0f), rect, rect, /*needs_blending=*/false,
                 rig.ImportSoftwareResource(size, pixel), true, gfx::PointF(), gfx::PointF(1, 1),
                 SK_ColorTRANSPARENT, opacity, false, /*nearest_neighbor=*/true, false,
                 gfx::ProtectedVideoType::kClear);
    // Added after the fill and so hidden beneath it: pass 1 is shown by the root without altering
    // the root's pixels.
    if (id == 2) AddPassQuad(pass, gfx::Rect(120, 100), 1, 1.0f);
  }
}

// A pass with a transparent background is cleared only where no opaque quad paints over, so
// nothing of what the frame before left may show: drawn over the pixels of a noisy frame, every
// case gives the pixels it gives over cleared ones.
TEST_F(SoftwareRendererTest, TransparentPassesShowNothingOfTheFrameBefore) {
  rig_.settings().disable_render_pass_bypassing = true;
  const std::vector<OpaqueCoverCase> kCases = OpaqueCoverCases();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SkBitmap drawn[2];
    // The two rounds differ only in the frame drawn first, so a difference between the bitmaps
    // must come from its leftover pixels.
    for (bool noisy : {false, true}) {
      AggregatedRenderPassList passes;
      // The noise varies in alpha as well as in colour, so leftovers can show as a wrong
      // transparency too.
      AddFilledFrame(&passes, rig_, [noisy](int x, int y) {
        return noisy ? SkPreMultiplyColor(SkColorSetARGB((x * 37 + y * 11) % 256, x * 13 % 256,
                                                         y * 29 % 256, (x ^ y) * 7 % 256))
                     : 0;
      });
      rig_.Draw(&passes, gfx::Size(240, 160));
      AggregatedRenderPass* child =
          AddRenderPass(&passes, 1, gfx::Rect(120, 100), gfx::Rect(120, 100));
      AggregatedRenderPass* root =
          AddRenderPass(&passes, 2, gfx::Rect(240, 160), gfx::Rect(240, 160));
      // The case puts its quads in first, so they lie above the translucent fills that follow.
      c.add(child, root);
      // The lowest quad of each pass is half transparent: leftover pixels would shine through it,
      // where an opaque background would hide them.
      AddSolidQuad(child, gfx::Rect(120, 100), {}, 0x8000FF00);
      AggregatedRenderPassDrawQuad* shown = AddPassQuad(root, gfx::Rect(120, 100), 1, 1.0f);
      const_cast<SharedQuadState*>(shown->shared_quad_state)
          ->quad_to_target_transform.Translate(40, 30);
      AddSolidQuad(root, gfx::Rect(240, 160), {}, 0x80FF0000);
      drawn[noisy] = rig_.Draw(&passes, gfx::Size(240, 160));
    }
    for (int y = 0; y < 160; ++y) {
      ASSERT_EQ(std::memcmp(drawn[0].getAddr32(0, y), drawn[1].getAddr32(0, y), 240 * 4), 0)
          << "row " << y;
    }
  }
}

// Draws a plain frame, a rotated one and a plain one again with the same renderer. The last frame
// matches the first in content but not in sampling, so the mode is state kept across frames and
// not worked out anew for each.
TEST_F(SoftwareRendererTest, RotatedQuadSwitchesSamplingToLinearForGood) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
  AddSolidQuad(root, gfx::Rect(20, 20), {}, kBlue);
  rig_.Draw(&passes, gfx::Size(20, 20));
  EXPECT_EQ(rig_.renderer().current_sampling_for_testing().filter, SkFilterMode::kNearest);

  gfx::Transform rotation;
  // A single degree is enough to leave the cases that nearest sampling handles.
  rotation.Rotate(1.0);
  root = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
  AddSolidQuad(root, gfx::Rect(5, 5), {.transform = rotation}, kRed);
  rig_.Draw(&passes, gfx::Size(20, 20));
  EXPECT_EQ(rig_.renderer().current_sampling_for_testing().filter, SkFilterMode::kLinear);

  root = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
  AddSolidQuad(root, gfx::Rect(20, 20), {}, kBlue);
  rig_.Draw(&passes, gfx::Size(20, 20));
  EXPECT_EQ(rig_.renderer().current_sampling_for_testing().filter, SkFilterMode::kLinear);
}

TEST_F(SoftwareRendererTest, WithoutDeviceMemoryTheFrameDrawsNothing) {
  AggregatedRenderPassList passes;
  AggregatedRenderPass* root = AddRenderPass(&passes, 1, gfx::Rect(20, 20), gfx::Rect(20, 20));
  AddSolidQuad(root, gfx::Rect(20, 20), {}, kBlue);
  std::unique_ptr<CopyOutputResult> copy;
  root->copy_requests.push_back(CopyRequest(&copy));
  // An empty size leaves the output device without pixels to draw on.
  EXPECT_TRUE(rig_.Draw(&passes, gfx::Size()).drawsNothing());
  // The list is consumed even though nothing was drawn, so a caller cannot count on its passes
  // afterwards. The copy request goes with the frame, and its result is not checked.
  EXPECT_TRUE(passes.empty());
}

#if DCHECK_IS_ON()
using SoftwareRendererSequenceDeathTest = SoftwareRendererTest;

// The renderer and its base live on the sequence that made them.
TEST_F(SoftwareRendererSequenceDeathTest, CallsFromAnotherThreadFail) {
  // This style starts the test program afresh for each death test, where the default merely forks;
  // a fork copies none of the parent's other threads, which could leave their locks held.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The thread is started inside the statement, so it runs in the child process alone. The join
  // matters: destroying a thread that was not joined ends the process as well, but without the
  // message expected here.
  EXPECT_DEATH(std::thread([&] { rig_.renderer().SetVisible(false); }).join(),
               "used off its sequence");
  EXPECT_DEATH(std::thread([&] { rig_.renderer().SwapBuffers({}); }).join(),
               "used off its sequence");
}
#endif

}  // namespace
}  // namespace loom
