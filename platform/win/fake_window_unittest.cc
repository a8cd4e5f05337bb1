/*
 * Draws into a fake window through device contexts and checks both the pixels that land and the
 * record of blits. The drawing tests take a context with GetDC, copy from a platform canvas or a
 * memory context, release it, and then read the window back, which still holds its pixels after
 * the release. The last test goes through the cases where no context or canvas is handed out.
 */
#include "platform/win/fake_window.h"

#include <memory>

#include "gtest/gtest.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/skia/sk_canvas.h"
#include "platform/win/skia_platform_canvas.h"

namespace {

TEST(FakeWindowTest, BlitsFromAPlatformCanvasLandInTheWindowClipped) {
  FakeWindow window(8, 4);
  // 8 x 4 pixels at 4 bytes each, 128 bytes, exactly what the canvas needs.
  base::UnsafeSharedMemoryRegion section = base::UnsafeSharedMemoryRegion::Create(8 * 4 * 4);
  std::unique_ptr<SkCanvas> canvas = skia::CreatePlatformCanvasWithSharedSection(
      8, 4, /*is_opaque=*/true, section, skia::RETURN_NULL_ON_FAILURE);
  ASSERT_TRUE(canvas);
  canvas->clear(SK_ColorRED);

  HDC dc = GetDC(window.hwnd());
  ASSERT_TRUE(dc);
  EXPECT_EQ(window.outstanding_dcs(), 1);
  // The rectangle is 4 x 4 and would cover columns 6 to 9 and rows 2 to 5. Canvas and window are
  // both 8 x 4, so only the 2 x 2 block from (6, 2) to (7, 3) is copied.
  skia::CopyHDC(skia::GetNativeDrawingContext(canvas.get()), dc, 6, 2, /*is_opaque=*/true,
                RECT{6, 2, 10, 6}, SkMatrix());
  EXPECT_EQ(ReleaseDC(window.hwnd(), dc), 1);
  EXPECT_EQ(window.outstanding_dcs(), 0);

  // Column 5 lies just left of the blit and keeps the window's initial zero.
  EXPECT_EQ(window.pixel(5, 2), 0u);
  EXPECT_EQ(window.pixel(6, 2), SkPreMultiplyColor(SK_ColorRED));
  EXPECT_EQ(window.pixel(7, 3), SkPreMultiplyColor(SK_ColorRED));
  ASSERT_EQ(window.blits().size(), 1u);
  // The record keeps the rectangle as asked for, not as clipped: its bottom is 2 + 4 = 6 although
  // the window ends at row 4.
  EXPECT_EQ(window.blits()[0].dest.left, 6);
  EXPECT_EQ(window.blits()[0].dest.bottom, 6);
}

// A window that presents for hours keeps its last frame and its latest blits, not every blit.
TEST(FakeWindowTest, KeepsTheLatestBlitsAndCountsThemAll) {
  constexpr int kBlits = static_cast<int>(FakeWindow::kKeptBlits) * 3;
  FakeWindow window(kBlits, 1);
  uint32_t pixel = 0;
  HDC source = CreateMemoryDC(&pixel, 1, 1, 4);
  ASSERT_TRUE(source);
  HDC dc = GetDC(window.hwnd());
  ASSERT_TRUE(dc);
  for (int i = 0; i < kBlits; ++i) {
    // The source context reads `pixel` at each blit, so every column gets its own value. The full
    // alpha makes a blended blit store the same value as a plain copy.
    pixel = 0xFF000000u | static_cast<uint32_t>(i);
    // Every other one blended, to see that each keeps its kind.
    ASSERT_TRUE(i % 2 ? AlphaBlend(dc, i, 0, 1, 1, source, 0, 0)
                      : BitBlt(dc, i, 0, 1, 1, source, 0, 0));
  }
  ReleaseDC(window.hwnd(), dc);
  DeleteDC(source);

  EXPECT_EQ(window.blit_count(), static_cast<uint64_t>(kBlits));
  ASSERT_EQ(window.blits().size(), FakeWindow::kKeptBlits);
  for (size_t i = 0; i < window.blits().size(); ++i) {
    // The kept blits are the last ones, oldest first. If 4 were kept out of 12, index 0 would be
    // blit 12 - 4 + 0 = 8.
    const int drawn = kBlits - static_cast<int>(FakeWindow::kKeptBlits) + static_cast<int>(i);
    EXPECT_EQ(window.blits()[i].dest.left, drawn);
    EXPECT_EQ(window.blits()[i].blended, drawn % 2 == 1);
  }
  // The frame itself is whole: the first blit's pixel as much as the last's.
  EXPECT_EQ(window.pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(window.pixel(kBlits - 1, 0), 0xFF000000u | static_cast<uint32_t>(kBlits - 1));
}

TEST(FakeWindowTest, UnknownRefusingOrUndersizedTargetsGiveNothing) {
  auto window = std::make_unique<FakeWindow>(2, 2);
  HWND hwnd = window->hwnd();
  window->set_refuses_dc(true);
  EXPECT_EQ(GetDC(hwnd), nullptr);
  // The handle value outlives its window here, to check that it is no longer found.
  window.reset();
  EXPECT_EQ(GetDC(hwnd), nullptr);
  EXPECT_EQ(FakeWindow::FromHwnd(hwnd), nullptr);

  // A 2 x 2 canvas needs 2 * 2 * 4 = 16 bytes, so this section is one byte short.
  base::UnsafeSharedMemoryRegion small = base::UnsafeSharedMemoryRegion::Create(15);
  EXPECT_EQ(
      skia::CreatePlatformCanvasWithSharedSection(2, 2, true, small, skia::RETURN_NULL_ON_FAILURE),
      nullptr);
  EXPECT_EQ(skia::CreatePlatformCanvasWithSharedSection(
                2, 2, true, base::UnsafeSharedMemoryRegion(), skia::RETURN_NULL_ON_FAILURE),
            nullptr);
  SkBitmap bitmap;
  ASSERT_TRUE(bitmap.tryAllocN32Pixels(2, 2));
  SkCanvas plain(bitmap);
  EXPECT_EQ(skia::GetNativeDrawingContext(&plain), nullptr);
}

}  // namespace
