#include "platform/win/fake_window.h"

#include <memory>

#include "gtest/gtest.h"
#include "platform/base/memory/unsafe_shared_memory_region.h"
#include "platform/skia/sk_canvas.h"
#include "platform/win/skia_platform_canvas.h"

namespace {

TEST(FakeWindowTest, BlitsFromAPlatformCanvasLandInTheWindowClipped) {
  FakeWindow window(8, 4);
  base::UnsafeSharedMemoryRegion section = base::UnsafeSharedMemoryRegion::Create(8 * 4 * 4);
  std::unique_ptr<SkCanvas> canvas = skia::CreatePlatformCanvasWithSharedSection(
      8, 4, /*is_opaque=*/true, section, skia::RETURN_NULL_ON_FAILURE);
  ASSERT_TRUE(canvas);
  canvas->clear(SK_ColorRED);

  HDC dc = GetDC(window.hwnd());
  ASSERT_TRUE(dc);
  EXPECT_EQ(window.outstanding_dcs(), 1);
  skia::CopyHDC(skia::GetNativeDrawingContext(canvas.get()), dc, 6, 2, /*is_opaque=*/true,
                RECT{6, 2, 10, 6}, SkMatrix());
  EXPECT_EQ(ReleaseDC(window.hwnd(), dc), 1);
  EXPECT_EQ(window.outstanding_dcs(), 0);

  EXPECT_EQ(window.pixel(5, 2), 0u);
  EXPECT_EQ(window.pixel(6, 2), SkPreMultiplyColor(SK_ColorRED));
  EXPECT_EQ(window.pixel(7, 3), SkPreMultiplyColor(SK_ColorRED));
  ASSERT_EQ(window.blits().size(), 1u);
  EXPECT_EQ(window.blits()[0].dest.left, 6);
  EXPECT_EQ(window.blits()[0].dest.bottom, 6);
}

TEST(FakeWindowTest, UnknownRefusingOrUndersizedTargetsGiveNothing) {
  auto window = std::make_unique<FakeWindow>(2, 2);
  HWND hwnd = window->hwnd();
  window->set_refuses_dc(true);
  EXPECT_EQ(GetDC(hwnd), nullptr);
  window.reset();
  EXPECT_EQ(GetDC(hwnd), nullptr);
  EXPECT_EQ(FakeWindow::FromHwnd(hwnd), nullptr);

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
