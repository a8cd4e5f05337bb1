/*
 * Checks the blitter's shortcuts against plainer drawing. One test starts two buffers with the
 * same pixels, draws through Blit into one and through BlitRowByRow into the other, and compares
 * them for both row orders. Both sides blend with the library's own row functions, so a mismatch
 * points to how rows are read, stepped or split. The other test follows, by address, the scratch
 * buffers a thread lends out.
 */
#include "platform/skia/raster/blitter.h"

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/skia/raster/blend.h"
#include "platform/skia/raster/paint_source.h"
#include "platform/skia/raster/polygon_coverage.h"
#include "platform/skia/sk_image_info.h"

namespace skia_raster {
namespace {

// What a blit of `shape` (inside the target) within `clip` gives when each row's coverage is
// worked out on its own and blended alone.
void BlitRowByRow(const Target& target, const Coverage& shape, const SkIRect& clip, uint32_t color,
                  SkBlendMode mode) {
  SkIRect b = shape.bounds();
  if (!b.intersect(clip)) return;
  std::vector<uint8_t> coverage(size_t(b.width()));
  for (int y = b.fTop; y < b.fBottom; ++y) {
    const bool partial = shape.Row(y, b.fLeft, b.fRight, coverage.data());
    // The 90 is the height of the test's targets, and device x and y index the pixels directly, so
    // the target's origin must be {0, 0}.
    uint32_t* row = target.pixels.writable_addr32(b.fLeft, MemoryRow(target.rows, 90, y));
    BlendRowSolid(mode, row, color, partial ? coverage.data() : nullptr, b.width());
  }
}

struct SlabCase {
  const char* name;
  SkPoint points[4];
  SkIRect clip;
};

// Rows a quad repeats are read and blended once split; a shape that reads the quad's rows and
// changes them, and a polygon drawn next on the thread, read their own.
TEST(BlitTest, RowsAQuadRepeatsBlendAsEachRowAlone) {
  const SkIRect all = SkIRect::MakeWH(64, 90);
  // Unclipped, the left edge at 10.3 leaves column 10 partly covered; clipped to columns 12 to 25
  // and rows 9 to 69, the same quad covers its rows whole.
  const SlabCase cases[] = {
      {"upright", {{10.3f, 2}, {27.6f, 2}, {27.6f, 85.5f}, {10.3f, 85.5f}}, all},
      {"upright, clipped inside",
       {{10.3f, 2}, {27.6f, 2}, {27.6f, 85.5f}, {10.3f, 85.5f}},
       SkIRect::MakeLTRB(12, 9, 26, 70)},
      {"narrow and leaning a last bit",
       {{30.5f, 1.5f}, {33.25f, 1.5f}, {33.250004f, 88}, {30.5f, 88}},
       all},
      {"leaning across", {{40.2f, 3}, {52.9f, 3}, {60.1f, 80}, {47.4f, 80}}, all},
  };
  const SkImageInfo info = SkImageInfo::MakeN32Premul(64, 90);
  std::vector<uint32_t> alpha(64 * 90);
  // Rows start at 0, 192, 128, 64 and round again (64 * 7 % 256 = 192), so neighbouring mask rows
  // differ even where the quad's are alike.
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint32_t(i * 7 % 256) << 24;
  const SkPixmap mask(info, alpha.data(), 64 * 4);
  const SkPoint triangle[] = {{5, 4}, {60, 20}, {12, 86}};
  for (const SlabCase& c : cases) {
    for (SkBlendMode mode : {SkBlendMode::kSrc, SkBlendMode::kSrcOver, SkBlendMode::kScreen}) {
      for (RowOrder order : {RowOrder::kTopDown, RowOrder::kBottomUp}) {
        std::vector<uint32_t> drawn(64 * 90);
        for (size_t i = 0; i < drawn.size(); ++i) {
          drawn[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        }
        std::vector<uint32_t> expected = drawn;
        const Target target{SkPixmap(info, drawn.data(), 64 * 4), {0, 0}, order};
        const Target by_rows{SkPixmap(info, expected.data(), 64 * 4), {0, 0}, order};
        const bool aa[4] = {true, true, true, true};
        const QuadCoverage quad(c.points, aa, all);
        const MaskedCoverage masked(&quad, MakeDeviceImageContext(mask, {0, 0}), quad.bounds());
        const std::unique_ptr<PolygonCoverage> polygon =
            PolygonCoverage::Make(triangle, 3, SkPathFillType::kWinding, true, all);
        Clip clip(all);
        clip.IntersectRect(c.clip);
        const uint32_t color = 0x80402010u;
        // The shapes pile up in the same buffers. At 64 * 90 pixels each Blit stays on this thread
        // and borrows the same scratch, still holding the previous shape's cursor.
        for (const Coverage* shape :
             {static_cast<const Coverage*>(&quad), static_cast<const Coverage*>(&masked),
              static_cast<const Coverage*>(polygon.get())}) {
          Blit(target, shape, clip, {.color = color}, mode);
          BlitRowByRow(by_rows, *shape, c.clip, color, mode);
        }
        ASSERT_EQ(drawn, expected) << c.name << ", mode " << int(mode) << ", order " << int(order);
      }
    }
  }
}

TEST(LentBlitScratchTest, EachBlitUnderWayHasItsOwnAndTheThreadKeepsThem) {
  BlitScratch* first = nullptr;
  {
    LentBlitScratch outer;
    LentBlitScratch inner;
    first = outer.get();
    ASSERT_NE(inner.get(), nullptr);
    EXPECT_NE(inner.get(), first);
    outer.get()->coverage.resize(64);
  }
  {
    // Inner was destroyed first, so the scratch at `first` went back last and is the next one
    // lent.
    LentBlitScratch outer;
    LentBlitScratch inner;
    EXPECT_TRUE(outer.get() == first || inner.get() == first);
  }
  BlitScratch* elsewhere = nullptr;
  std::thread([&elsewhere] {
    LentBlitScratch scratch;
    elsewhere = scratch.get();
    EXPECT_TRUE(scratch.get()->coverage.empty());
  }).join();
  // The addresses can be compared because this thread's spare list still owns `first`, so its
  // memory cannot have been reused.
  EXPECT_NE(elsewhere, first);
}

}  // namespace
}  // namespace skia_raster
