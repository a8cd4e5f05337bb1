/*
 * Runs the same drawing into platform-order memory and into each other layout, and expects no
 * difference. The first test uses hand-picked cases, the second uses operation lists generated
 * from seeds, and the third varies the byte order of the source image instead. The first two take
 * the platform-order bitmap as the reference for Difference, which returns an empty string when
 * the pixels agree.
 */
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/fuzz/canvas_ops.h"
#include "platform/skia/fuzz/memory_layouts.h"
#include "platform/skia/sk_bitmap.h"
#include "platform/skia/sk_canvas.h"
#include "platform/skia/sk_color_filter.h"
#include "platform/skia/sk_gradient_shader.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_image_filters.h"
#include "platform/skia/sk_path.h"
#include "platform/skia/sk_rrect.h"

// A canvas over memory in RGBA order, or holding its rows bottom-up, draws what a canvas over
// top-down platform order does, each pixel where that memory keeps it.
namespace {

using memory_layouts::Background;
using memory_layouts::Image;
using memory_layouts::Layout;
using memory_layouts::Pixels;

// Takes red from blue, and blue from half of red plus 0.1, leaving green and alpha alone. Pure red
// becomes red 0 and blue 0.6, so mistaking one channel for the other changes the result.
sk_sp<SkColorFilter> RedFromBlue() {
  const float matrix[20] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0, 0, 0, 0.1f, 0, 0, 0, 1, 0};
  return SkColorFilters::Matrix(matrix);
}

// `draw` runs once for the reference and again for each layout, so it must do the same thing every
// time. `what` names the case in failure messages.
struct Case {
  const char* what;
  std::function<void(SkCanvas&)> draw;
  int width = 96;
  int height = 64;
};

TEST(SkCanvasMemoryLayoutTest, DrawsThePixelsOfTopDownPlatformOrderInEveryLayout) {
  SkPaint translucent_aa;
  translucent_aa.setAntiAlias(true);
  // Red and blue differ, so swapping them would show. The alpha of 150 makes the result depend on
  // the pixels underneath as well.
  translucent_aa.setColor(SkColorSetARGB(150, 200, 40, 90));
  const SkSamplingOptions linear(SkFilterMode::kLinear);
  const Case cases[] = {
      {"an opaque fill", [](SkCanvas& c) { c.drawColor(SkColorSetRGB(10, 120, 240)); }},
      {"a translucent anti-aliased path",
       [&](SkCanvas& c) {
         SkPath path;
         path.moveTo(3.3f, 2).lineTo(80.5f, 10).lineTo(20, 60.7f).close();
         c.drawPath(path, translucent_aa);
       }},
      {"a translucent path without anti-aliasing, clipped to a rounded rectangle",
       [&](SkCanvas& c) {
         // The clip is anti-aliased while the path is not, so soft edges here come from the clip
         // alone.
         c.clipRRect(SkRRect::MakeRectXY(SkRect::MakeXYWH(6, 5, 80, 50), 12, 9), true);
         SkPath path;
         path.moveTo(70.3f, 1).lineTo(90.5f, 50).lineTo(2, 40.7f).close();
         SkPaint paint = translucent_aa;
         paint.setAntiAlias(false);
         c.drawPath(path, paint);
       }},
      {"an image drawn as it is",
       [](SkCanvas& c) { c.drawImage(Image(kBGRA_8888_SkColorType), 5, 7); }},
      {"an image scaled and filtered",
       [&](SkCanvas& c) {
         c.drawImageRect(Image(kBGRA_8888_SkColorType).get(), SkRect::MakeXYWH(3.5f, 2, 70, 50),
                         linear, nullptr);
       }},
      {"a gradient",
       [](SkCanvas& c) {
         const SkPoint points[2] = {{0, 0}, {96, 30}};
         // With no positions given, the three colours are evenly spaced. The middle one is
         // translucent, so the background shows through there.
         const SkColor colors[3] = {SK_ColorRED, SkColorSetARGB(100, 0, 255, 0), SK_ColorBLUE};
         SkPaint paint;
         paint.setShader(
             SkGradientShader::MakeLinear(points, colors, nullptr, 3, SkTileMode::kClamp));
         c.drawRect(SkRect::MakeXYWH(4, 4, 88, 50), paint);
       }},
      {"modes that weigh red and blue apart",
       [&](SkCanvas& c) {
         SkPaint paint;
         paint.setColor(SkColorSetARGB(200, 250, 30, 60));
         // These modes work on a colour as a whole, with different weights for red, green and
         // blue, so reading channels in the wrong order gives a wrong colour.
         for (const SkBlendMode mode : {SkBlendMode::kHue, SkBlendMode::kSaturation,
                                        SkBlendMode::kColor, SkBlendMode::kLuminosity}) {
           paint.setBlendMode(mode);
           // A step of one in the mode's value moves the 30-pixel strip by 3, so strips of
           // neighbouring modes overlap and blend over each other.
           c.drawRect(SkRect::MakeXYWH(static_cast<float>(mode) * 3 - 70, 0, 30, 64), paint);
         }
         SkPaint image_paint;
         image_paint.setBlendMode(SkBlendMode::kLuminosity);
         c.drawImageRect(Image(kBGRA_8888_SkColorType).get(), SkRect::MakeXYWH(40, 20, 50, 40),
                         linear, &image_paint);
       }},
      {"a colour filter and a translucent layer",
       [&](SkCanvas& c) {
         SkPaint paint;
         paint.setColorFilter(RedFromBlue());
         c.drawImage(Image(kBGRA_8888_SkColorType), 2, 2, linear, &paint);
         // The layer is blended back at 120/255 on restore. The rectangle's own alpha of 150/255
         // brings its coverage to about 0.28.
         c.saveLayerAlpha(nullptr, 120);
         c.drawRect(SkRect::MakeXYWH(20, 10, 50, 40), translucent_aa);
         c.restore();
       }},
      {"a backdrop filter that weighs the channels apart",
       [](SkCanvas& c) {
         const SkRect bounds = SkRect::MakeXYWH(10, 8, 60, 40);
         // The layer starts out as the filtered copy of what lies beneath it. Nothing is drawn
         // into it, so any change after restore comes from the backdrop filter.
         c.saveLayer(SkCanvas::SaveLayerRec(
             &bounds, nullptr, SkImageFilters::ColorFilter(RedFromBlue(), nullptr).get(), 0));
         c.restore();
       }},
      {"a backdrop blur repeating at the surface's bottom edge",
       [](SkCanvas& c) {
         // The bottom of 64 is the surface's own height, which puts the blur's repeating right at
         // the last row.
         const SkRect bounds = SkRect::MakeLTRB(10, 52, 60, 64);
         c.saveLayer(SkCanvas::SaveLayerRec(
             &bounds, nullptr, SkImageFilters::Blur(3, 3, SkTileMode::kRepeat, nullptr).get(), 0));
         c.restore();
       }},
      {"small draws deferred and drawn together",
       [&](SkCanvas& c) {
         c.setDeferDraws(true);
         for (int i = 0; i < 40; ++i) {
           // Rectangles of 9 by 7 step by 2 and 1, so up to five cover the same pixel. With a
           // translucent paint, a lost or repeated draw changes the colour.
           c.drawRect(SkRect::MakeXYWH(static_cast<float>(i * 2), static_cast<float>(i), 9, 7),
                      translucent_aa);
         }
         c.flushDraws();
       }},
      {"a draw large enough to be shared out in bands",
       [&](SkCanvas& c) {
         c.drawImageRect(Image(kBGRA_8888_SkColorType).get(), SkRect::MakeWH(1200, 1000), linear,
                         nullptr);
         // Blends over the whole scaled image, so a band drawn twice or left out would show.
         c.drawRect(SkRect::MakeWH(1200, 1000), translucent_aa);
       },
       1200, 1000},
  };
  for (const Case& c : cases) {
    const SkBitmap platform = memory_layouts::DrawnInPlatformOrder(c.width, c.height, c.draw);
    ASSERT_FALSE(platform.drawsNothing());
    // Counts pixels that no longer match the background. Without this, a case that draws nothing
    // would agree in every layout and prove nothing.
    int drawn = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) drawn += *platform.getAddr32(x, y) != Background(x, y);
    }
    EXPECT_GT(drawn, 0) << c.what;
    for (const Layout& layout : memory_layouts::kOtherLayouts) {
      EXPECT_EQ(memory_layouts::Difference(layout, platform, c.draw), "")
          << c.what << ", into " << layout.name;
    }
  }
}

// Seeds 1 to 400. Among them 192, 261 and 392 once drew differently: a backdrop blur repeating
// at an edge of RGBA or bottom-up memory wrapped round within the part it was lent, but round
// the whole surface over top-down platform order.
constexpr uint32_t kSeeds = 400;

// Random sequences of saves, layers, backdrops, clips, matrices and draws, each drawn into every
// layout. LOOM_CANVAS_LAYOUT_SEED names one more seed to try.
TEST(SkCanvasMemoryLayoutTest, RandomOperationsDrawThePixelsOfTopDownPlatformOrder) {
  std::vector<uint32_t> seeds;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) seeds.push_back(seed);
  if (const char* seed = std::getenv("LOOM_CANVAS_LAYOUT_SEED")) {
    // Base 0 accepts decimal, 0x for hex and a leading 0 for octal, so "0x10" adds seed 16. Text
    // that is not a number gives seed 0.
    seeds.push_back(static_cast<uint32_t>(std::strtoul(seed, nullptr, 0)));
  }
  for (const uint32_t seed : seeds) {
    // The standard fixes this generator's output, so a seed gives the same bytes everywhere. Each
    // byte is the low 8 bits of one number.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(512);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    canvas_ops::ByteChoices choices(bytes.data(), bytes.size());
    // The operations are made once per seed and then replayed, so each layout gets the identical
    // list.
    const canvas_ops::CanvasOps ops = canvas_ops::MakeCanvasOps(choices);
    const memory_layouts::Draw draw = [&ops](SkCanvas& canvas) { ops.Draw(canvas); };
    const SkBitmap platform = memory_layouts::DrawnInPlatformOrder(ops.width, ops.height, draw);
    ASSERT_FALSE(platform.drawsNothing());
    for (const Layout& layout : memory_layouts::kOtherLayouts) {
      const std::string difference = memory_layouts::Difference(layout, platform, draw);
      if (!difference.empty()) {
        // Does not end the test, so one run reports every seed and layout that differs, along with
        // the operations to reproduce it.
        ADD_FAILURE() << "seed " << seed << ", into " << layout.name << ": " << difference << "\n"
                      << ops.Describe();
      }
    }
  }
}

// Images in RGBA order draw as their twins in platform order, however they are sampled, into
// memory of either order.
TEST(SkCanvasMemoryLayoutTest, ImagesInRGBAOrderDrawAsTheirTwinsInPlatformOrder) {
  // The left edge at 3.5 puts the image off the pixel grid.
  const SkRect scaled = SkRect::MakeXYWH(3.5f, 2, 70, 50);
  // Each case takes the image as an argument, so the same drawing serves both byte orders.
  const struct {
    const char* what;
    std::function<void(SkCanvas&, const SkImage*)> draw;
  } cases[] = {
      {"as it is", [](SkCanvas& c, const SkImage* image) { c.drawImage(image, 5, 7); }},
      {"scaled, nearest",
       [&](SkCanvas& c, const SkImage* image) {
         c.drawImageRect(image, scaled, SkSamplingOptions(), nullptr);
       }},
      {"scaled, linear",
       [&](SkCanvas& c, const SkImage* image) {
         c.drawImageRect(image, scaled, SkSamplingOptions(SkFilterMode::kLinear), nullptr);
       }},
      {"skewed, linear",
       [](SkCanvas& c, const SkImage* image) {
         // Mixes x and y, so stepping along a row of the target moves through both columns and
         // rows of the image. The image's corner at (30, 0) lands on (27, 9.5).
         c.concat(SkMatrix::MakeAll(0.9f, 0.3f, 0, -0.35f, 1.1f, 20, 0, 0, 1));
         c.drawImage(image, 30, 0, SkSamplingOptions(SkFilterMode::kLinear));
       }},
  };
  for (const SkColorType target : {kN32_SkColorType, kRGBA_8888_SkColorType}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.what << (target == kN32_SkColorType ? "" : ", into RGBA"));
      // Both targets are made by the same call, so a later difference can come only from the
      // source image.
      SkBitmap from_platform = Pixels(96, 64, target);
      SkBitmap from_rgba = Pixels(96, 64, target);
      {
        // The inner scope destroys both canvases before the pixels are compared.
        SkCanvas on_platform(from_platform);
        SkCanvas on_rgba(from_rgba);
        c.draw(on_platform, Image(kBGRA_8888_SkColorType).get());
        c.draw(on_rgba, Image(kRGBA_8888_SkColorType).get());
      }
      // The two targets share one byte order, so whole 32-bit pixels can be compared without
      // converting them.
      int wrong = 0;
      for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 96; ++x)
          wrong += *from_rgba.getAddr32(x, y) != *from_platform.getAddr32(x, y);
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
