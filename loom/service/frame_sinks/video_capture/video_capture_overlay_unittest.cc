/*
 * Checks where the overlay places its sprite, what it tells its frame source, and which pixels its
 * renderers write. The fixture's tests drive an overlay by direct calls, on a frame source that
 * logs what it is told as strings, so the order of invalidations and refreshes can be compared.
 * Geometry is checked through CalculateBlendInformation alone, while the rendering tests make a
 * frame, run a renderer on it and read samples back. The last two tests leave the overlay out and
 * blend a sprite directly.
 */
#include "loom/service/frame_sinks/video_capture/video_capture_overlay.h"

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/skia/sk_image_info.h"
#include "gtest/gtest.h"

namespace loom {
namespace {

using Properties = VideoCaptureOverlay::CapturedFrameProperties;

// Logs calls in the order they come, with rectangles as "x,y wxh". A lost connection is only
// logged; the overlay is not destroyed.
class RecordingFrameSource : public VideoCaptureOverlay::FrameSource {
 public:
  gfx::Size GetSourceSize() override { return source_size; }
  void InvalidateRect(const gfx::Rect& rect) override { calls.push_back(rect.ToString()); }
  void RefreshNow() override { calls.push_back("refresh"); }
  void OnOverlayConnectionLost(VideoCaptureOverlay*) override { calls.push_back("lost"); }

  // On this size a fraction of 0.1 covers 100 pixels across and 60 down.
  gfx::Size source_size{1000, 600};
  std::vector<std::string> calls;
};

// A BGRA unpremultiplied image whose pixels are the given words (alpha in the top byte).
SkBitmap Image(int width, int height, const std::vector<uint32_t>& words) {
  SkBitmap bitmap;
  EXPECT_TRUE(bitmap.tryAllocPixels(
      SkImageInfo::Make(width, height, kBGRA_8888_SkColorType, kUnpremul_SkAlphaType, nullptr)));
  // `words` runs row by row and must hold at least width * height entries.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) *bitmap.getAddr32(x, y) = words[y * width + x];
  return bitmap;
}

SkBitmap OpaqueImage(int width, int height) {
  return Image(width, height, std::vector<uint32_t>(width * height, 0xffffffff));
}

class VideoCaptureOverlayTest : public testing::Test {
 protected:
  // Declared before overlay_, which keeps a raw pointer to it and so has to be destroyed first.
  RecordingFrameSource source_;
  // The empty receiver leaves the overlay unbound.
  VideoCaptureOverlay overlay_{&source_, {}};
};

TEST_F(VideoCaptureOverlayTest, PlacesTheSpriteOnEvenCoordinates) {
  struct Case {
    gfx::RectF bounds;
    Properties properties;
    std::optional<gfx::Rect> destination;
  } cases[] = {
      // Scaled by half into the content rect.
      {{0.5f, 0.5f, 0.1f, 0.1f},
       {{0, 0, 1000, 600}, {0, 0, 1000, 600}, {0, 0, 500, 300}, media::PIXEL_FORMAT_I420},
       gfx::Rect(250, 150, 50, 30)},
      // Edges at 101.2 and 150.8 snap inward to 102 and 150.
      {{0.1012f, 0.1012f, 0.0496f, 0.0496f},
       {{0, 0, 1000, 1000}, {0, 0, 1000, 1000}, {0, 0, 1000, 1000}, media::PIXEL_FORMAT_I420},
       gfx::Rect(102, 102, 48, 48)},
      // Entirely outside the capture region.
      {{0.8f, 0.8f, 0.1f, 0.1f},
       {{0, 0, 1000, 600}, {0, 0, 500, 300}, {0, 0, 500, 300}, media::PIXEL_FORMAT_I420},
       std::nullopt},
      // Inside the capture region but the destination misses the content rect.
      {{0.f, 0.f, 0.1f, 0.1f},
       {{0, 0, 1000, 600}, {0, 0, 1000, 600}, {0, 0, 0, 300}, media::PIXEL_FORMAT_I420},
       std::nullopt},
  };
  for (const Case& c : cases) {
    // One overlay serves all the cases; this call replaces what the previous case left.
    overlay_.SetImageAndBounds(OpaqueImage(4, 4), c.bounds);
    const auto info = overlay_.CalculateBlendInformation(c.properties);
    SCOPED_TRACE(c.properties.ToString());
    ASSERT_EQ(info.has_value(), c.destination.has_value());
    if (!info) {
      // Without blend information the renderer must be null too.
      EXPECT_FALSE(overlay_.MakeRenderer(c.properties));
      continue;
    }
    EXPECT_EQ(info->dst_rect_in_content, *c.destination);
    // None of the placed cases is clipped, so the whole sprite and the whole 4x4 image are used.
    EXPECT_EQ(info->src_rect_in_content, gfx::Rect(c.destination->size()));
    EXPECT_EQ(info->src_rect, gfx::Rect(0, 0, 4, 4));
  }
}

TEST_F(VideoCaptureOverlayTest, HalfOutsideTheContentDrawsOnlyTheInsideHalf) {
  // x runs from 900 to 1100 and the content ends at 1000, so 100 of 200 columns show, which is 2
  // of the image's 4.
  overlay_.SetImageAndBounds(OpaqueImage(4, 4), gfx::RectF(0.9f, 0.f, 0.2f, 0.1f));
  const Properties properties{
      {0, 0, 1000, 600}, {0, 0, 1000, 600}, {0, 0, 1000, 600}, media::PIXEL_FORMAT_I420};
  const auto info = overlay_.CalculateBlendInformation(properties);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->ToString(),
            "src_rect=0,0 2x4, src_rect_in_content=0,0 100x60, dst_rect_in_content=900,0 200x60");
}

TEST_F(VideoCaptureOverlayTest, RendererDrawsTheInsideHalfFromTheMatchingHalfOfTheSprite) {
  SkBitmap image;  // Premultiplied like the wire's: red left half, blue right half.
  // The size equals the destination's, yet the pixels are premultiplied, so TransformImage does
  // not take the image as it is and divides alpha out.
  ASSERT_TRUE(image.tryAllocPixels(SkImageInfo::MakeN32Premul(8, 4)));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) *image.getAddr32(x, y) = x < 4 ? 0xffff0000 : 0xff0000ff;
  // These fractions are exact in binary. On 64 pixels they place an 8x4 sprite at 60,0, so its red
  // columns 0 to 3 fall at 60 to 63 and the blue ones lie outside the frame.
  overlay_.SetImageAndBounds(image, gfx::RectF(0.9375f, 0.f, 0.125f, 0.0625f));
  const gfx::Rect region(64, 64);
  const Properties properties{region, region, region, media::PIXEL_FORMAT_ARGB};
  auto frame = media::VideoFrame::CreateFrame(media::PIXEL_FORMAT_ARGB, region.size(), region,
                                              region.size(), base::TimeDelta());
  ASSERT_TRUE(frame);
  // Images count as linear sRGB, so the colours need no conversion and can be compared exactly.
  frame->set_color_space(gfx::ColorSpace::CreateSRGBLinear());
  VideoCaptureOverlay::OnceRenderer renderer = overlay_.MakeRenderer(properties);
  ASSERT_TRUE(renderer);
  std::move(renderer).Run(frame.get());
  auto pixel = [&](int x, int y) {
    uint32_t word;
    std::memcpy(&word,
                frame->visible_data(0) + y * frame->stride(0) + x * 4, sizeof(word));
    return word;
  };
  // The first and last visible columns, in the sprite's bottom row.
  for (int x : {60, 63}) EXPECT_EQ(pixel(x, 3), 0xffff0000u) << x;
  // Just left of the sprite and just below it; both checks rely on a new frame starting at zero.
  EXPECT_EQ(pixel(59, 0), 0u);
  EXPECT_EQ(pixel(60, 4), 0u);
}

TEST_F(VideoCaptureOverlayTest, NothingShowsWithoutImageOrBounds) {
  const Properties properties{
      {0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 100, 100}, media::PIXEL_FORMAT_ARGB};
  // Neither an image nor bounds have been set yet.
  EXPECT_FALSE(overlay_.CalculateBlendInformation(properties));
  // A width of 0 hides the sprite whatever its height. The area is empty before and after, so the
  // source is told nothing, not even to refresh.
  overlay_.SetImageAndBounds(OpaqueImage(2, 2), gfx::RectF(0.f, 0.f, 0.f, 0.5f));
  EXPECT_FALSE(overlay_.CalculateBlendInformation(properties));
  EXPECT_TRUE(overlay_.ComputeSourceMutationRect().IsEmpty());
  EXPECT_TRUE(source_.calls.empty());
}

TEST_F(VideoCaptureOverlayTest, MovingTheSpriteInvalidatesBothAreasAndRefreshesOnce) {
  overlay_.SetImageAndBounds(OpaqueImage(2, 2), gfx::RectF(0.f, 0.f, 0.1f, 0.1f));
  source_.calls.clear();
  // Equal bounds return before anything is invalidated.
  overlay_.SetBounds(gfx::RectF(0.f, 0.f, 0.1f, 0.1f));
  EXPECT_TRUE(source_.calls.empty());
  overlay_.SetImageAndBounds(OpaqueImage(2, 2), gfx::RectF(0.5f, 0.5f, 0.1f, 0.1f));
  // The area left behind comes first, then the new one, then a single refresh for both.
  EXPECT_EQ(source_.calls,
            (std::vector<std::string>{"0,0 100x60", "500,300 100x60", "refresh"}));
  source_.calls.clear();
  // Clipped to the source.
  overlay_.SetBounds(gfx::RectF(0.95f, 0.f, 0.1f, 0.1f));
  // 950 to 1050 is cut at the source width of 1000.
  EXPECT_EQ(source_.calls,
            (std::vector<std::string>{"500,300 100x60", "950,0 50x60", "refresh"}));
}

// A browser may send bounds many times the frame: the destination is within the limits but its
// sprite would take gigabytes, so it is not prepared and nothing is drawn.
TEST_F(VideoCaptureOverlayTest, HugeDestinationDrawsNothing) {
  // 50 times 640 and 360 gives 32000x18000. Both sides are under the limit of 32767, but the
  // 576,000,000 pixels exceed the sprite's area limit.
  overlay_.SetImageAndBounds(OpaqueImage(4, 4), gfx::RectF(0.f, 0.f, 50.f, 50.f));
  const gfx::Rect region(0, 0, 640, 360);
  const Properties properties{region, region, region, media::PIXEL_FORMAT_I420};
  const auto info = overlay_.CalculateBlendInformation(properties);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->dst_rect_in_content, gfx::Rect(0, 0, 32000, 18000));

  auto frame = media::VideoFrame::CreateFrame(media::PIXEL_FORMAT_I420, region.size(), region,
                                              region.size(), base::TimeDelta());
  ASSERT_TRUE(frame);
  // A known nonzero value, so that a luma sample the renderer changed would show.
  std::memset(frame->GetWritableVisibleData(media::VideoFrame::kYPlane), 7,
              static_cast<size_t>(frame->stride(media::VideoFrame::kYPlane)) * 360);
  VideoCaptureOverlay::OnceRenderer renderer =
      VideoCaptureOverlay::MakeCombinedRenderer({&overlay_}, properties);
  // The geometry is valid, so a renderer exists; the size is refused only when it runs.
  ASSERT_TRUE(renderer);
  std::move(renderer).Run(frame.get());
  ASSERT_TRUE(overlay_.sprite_for_testing());
  EXPECT_FALSE(overlay_.sprite_for_testing()->has_transformed_image_for_testing());
  EXPECT_EQ(frame->visible_data(media::VideoFrame::kYPlane)[0], 7);
}

TEST_F(VideoCaptureOverlayTest, NonFiniteBoundsFromTheBrowserDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const gfx::Rect region(0, 0, 640, 360);
  const Properties properties{region, region, region, media::PIXEL_FORMAT_ARGB};
  // For bounds from 0 to infinity, EvenSpan saturates the halved edge at 32767, so the width
  // becomes 65534 and is over the limit.
  for (const gfx::RectF& bounds : {gfx::RectF(nan, nan, nan, nan), gfx::RectF(0, 0, inf, inf),
                                   gfx::RectF(-inf, -inf, inf, inf)}) {
    overlay_.SetImageAndBounds(OpaqueImage(2, 2), bounds);
    const auto info = overlay_.CalculateBlendInformation(properties);
    // Two outcomes pass: no information at all, or a width within the limit.
    if (info) {
      EXPECT_LE(info->dst_rect_in_content.width(), 32767);
    }
  }
}

TEST_F(VideoCaptureOverlayTest, SpriteIsKeptPerDestinationSizeAndFormat) {
  overlay_.SetImageAndBounds(OpaqueImage(2, 2), gfx::RectF(0.f, 0.f, 0.5f, 0.5f));
  const gfx::Rect region(0, 0, 64, 64);
  Properties properties{region, region, region, media::PIXEL_FORMAT_ARGB};
  ASSERT_TRUE(overlay_.MakeRenderer(properties));
  // Compared by address: the second call asks for the same 32x32 ARGB sprite and must find the
  // same object.
  const auto* sprite = overlay_.sprite_for_testing();
  ASSERT_TRUE(overlay_.MakeRenderer(properties));
  EXPECT_EQ(overlay_.sprite_for_testing(), sprite);
  properties.format = media::PIXEL_FORMAT_I420;
  ASSERT_TRUE(overlay_.MakeRenderer(properties));
  EXPECT_EQ(overlay_.sprite_for_testing()->format(), media::PIXEL_FORMAT_I420);
  // Halving the content size scales the 32 pixel destination to 16, so the cached sprite no longer
  // fits.
  properties.content_rect = gfx::Rect(0, 0, 32, 32);
  ASSERT_TRUE(overlay_.MakeRenderer(properties));
  EXPECT_EQ(overlay_.sprite_for_testing()->size(), gfx::Size(16, 16));
}

TEST_F(VideoCaptureOverlayTest, NoRendererForAnEmptyListOrNoSprite) {
  const Properties properties{
      {0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 100, 100}, media::PIXEL_FORMAT_ARGB};
  EXPECT_FALSE(VideoCaptureOverlay::MakeCombinedRenderer({}, properties));
  // This overlay has no image, so its null renderer is left out and the combined list ends up
  // empty as well.
  EXPECT_FALSE(VideoCaptureOverlay::MakeCombinedRenderer({&overlay_}, properties));
}

uint32_t ArgbPixel(const media::VideoFrame& frame, int x) {
  uint32_t word;
  // Reads from the first row only, as no stride is applied.
  std::memcpy(&word, frame.visible_data(media::VideoFrame::kARGBPlane) + x * 4, sizeof(word));
  return word;
}

TEST(VideoCaptureOverlaySpriteTest, BlendsArgbByAlpha) {
  // Opaque red, transparent green, transparent black.
  const SkBitmap image = Image(3, 1, {0xffff0000, 0x0000ff00, 0x00000000});
  auto sprite = base::MakeRefCounted<VideoCaptureOverlay::Sprite>(image, gfx::Size(3, 1),
                                                                  media::PIXEL_FORMAT_ARGB);
  auto frame = media::VideoFrame::CreateFrame(media::PIXEL_FORMAT_ARGB, gfx::Size(4, 2),
                                              gfx::Rect(4, 2), gfx::Size(4, 2), base::TimeDelta());
  ASSERT_TRUE(frame);
  frame->set_color_space(gfx::ColorSpace::CreateSRGBLinear());
  // Fills the first row: two opaque blue pixels, a transparent one, and one beyond the sprite's
  // three columns.
  const uint32_t words[] = {0xff0000ff, 0xff0000ff, 0x00000000, 0xff123456};
  std::memcpy(frame->GetWritableVisibleData(media::VideoFrame::kARGBPlane), words, sizeof(words));
  // At pixel 1 the sprite's green is multiplied by alpha 0 and adds nothing; `f` is 1, so the blue
  // stays.
  sprite->Blend(gfx::Point(0, 0), gfx::Rect(0, 0, 3, 1), frame.get());
  EXPECT_EQ(ArgbPixel(*frame, 0), 0xffff0000u);  // Takes the opaque sprite's colour.
  EXPECT_EQ(ArgbPixel(*frame, 1), 0xff0000ffu);  // Keeps its own under a transparent pixel.
  EXPECT_EQ(ArgbPixel(*frame, 2), 0x00000000u);  // Both transparent: no division.
  EXPECT_EQ(ArgbPixel(*frame, 3), 0xff123456u);  // Outside the destination.
}

TEST(VideoCaptureOverlaySpriteTest, BlendsOpaqueWhiteIntoI420) {
  const SkBitmap image = Image(2, 2, std::vector<uint32_t>(4, 0xffffffff));
  auto sprite = base::MakeRefCounted<VideoCaptureOverlay::Sprite>(image, gfx::Size(2, 2),
                                                                  media::PIXEL_FORMAT_I420);
  auto frame = media::VideoFrame::CreateFrame(media::PIXEL_FORMAT_I420, gfx::Size(4, 4),
                                              gfx::Rect(4, 4), gfx::Size(4, 4), base::TimeDelta());
  ASSERT_TRUE(frame);
  // In limited-range BT.709, white is luma 235 with both chroma samples at 128.
  frame->set_color_space(gfx::ColorSpace(
      gfx::ColorSpace::PrimaryID::kBT709, gfx::ColorSpace::TransferID::kBT709,
      gfx::ColorSpace::MatrixID::kBT709, gfx::ColorSpace::RangeID::kLimited));
  sprite->Blend(gfx::Point(0, 0), gfx::Rect(2, 2, 2, 2), frame.get());
  const uint8_t* y = frame->visible_data(media::VideoFrame::kYPlane);
  const int stride = frame->stride(media::VideoFrame::kYPlane);
  // Opaque pixels have scale 0, so these values come from the sprite alone. The tolerance of 1
  // leaves room for rounding in the colour conversion.
  EXPECT_NEAR(y[2 * stride + 2], 235, 1);
  EXPECT_NEAR(y[3 * stride + 3], 235, 1);
  EXPECT_EQ(y[0], 0);
  // One stride plus one is row 1, column 1 of the 2x2 chroma plane, the sample that covers luma
  // 2,2 to 3,3.
  EXPECT_NEAR(frame->visible_data(media::VideoFrame::kUPlane)[frame->stride(1) + 1], 128, 1);
  EXPECT_NEAR(frame->visible_data(media::VideoFrame::kVPlane)[frame->stride(2) + 1], 128, 1);
  EXPECT_EQ(frame->visible_data(media::VideoFrame::kUPlane)[0], 0);
}

}  // namespace
}  // namespace loom
