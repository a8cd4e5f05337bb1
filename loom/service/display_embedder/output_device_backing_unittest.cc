/*
 * Checks the viewport size limit and how several direct software devices share one backing. The
 * size cases call ViewportBytes directly; the device tests drive devices on fake windows through
 * Resize and BeginPaint, then look at the region the backing hands out or at the blits a window
 * received.
 */
#include "loom/service/display_embedder/output_device_backing.h"

#include <memory>

#include "gtest/gtest.h"
#include "loom/service/display_embedder/software_output_device_win_direct.h"
#include "platform/base/test/task_environment.h"
#include "platform/skia/sk_canvas.h"
#include "platform/win/fake_window.h"

namespace loom {
namespace {

TEST(OutputDeviceBackingTest, ViewportBytesAcceptUpToHalfAGibibyte) {
  // At four bytes a pixel, 16384 x 8192 is exactly the limit of 0x20000000, and one more column
  // passes it by 32768 bytes. The 1 << 30 square comes to 2^62 bytes, which fits 64 bits and is
  // refused by the limit.
  const struct {
    gfx::Size size;
    std::optional<size_t> bytes;
  } kCases[] = {
      {gfx::Size(100, 100), 40000},           {gfx::Size(16384, 8192), 0x20000000},
      {gfx::Size(16385, 8192), std::nullopt}, {gfx::Size(0, 10), std::nullopt},
      {gfx::Size(10, 0), std::nullopt},       {gfx::Size(1 << 30, 1 << 30), std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(OutputDeviceBacking::ViewportBytes(c.size), c.bytes) << c.size.ToString();
  }
}

class OutputDeviceBackingDevicesTest : public testing::Test {
 protected:
  base::test::TaskEnvironment task_environment_;
  FakeWindow small_window_{100, 100};
  FakeWindow wide_window_{200, 100};
  // Devices are locals of the tests, so they are gone before the backing they point to.
  OutputDeviceBacking backing_;
};

TEST_F(OutputDeviceBackingDevicesTest, DirectDevicesShareOneRegionOfTheLargestViewport) {
  SoftwareOutputDeviceWinDirect small(small_window_.hwnd(), &backing_);
  SoftwareOutputDeviceWinDirect wide(wide_window_.hwnd(), &backing_);
  small.Resize(gfx::Size(100, 100), 1.0f);
  wide.Resize(gfx::Size(200, 100), 1.0f);
  SkCanvas* small_canvas = small.BeginPaint(gfx::Rect(100, 100));
  SkCanvas* wide_canvas = wide.BeginPaint(gfx::Rect(200, 100));
  ASSERT_TRUE(small_canvas && wide_canvas);
  const base::UnsafeSharedMemoryRegion* region =
      backing_.GetSharedMemoryRegion(gfx::Size(100, 100));
  ASSERT_TRUE(region);
  // 200 x 100 x 4 bytes: the wide window decides, although the request named the small size.
  EXPECT_EQ(region->GetSize(), 80000u);
  EXPECT_EQ(backing_.GetSharedMemoryRegion(gfx::Size(200, 100)), region);

  // A newcomer changes nothing until it has a size.
  SoftwareOutputDeviceWinDirect newcomer(small_window_.hwnd(), &backing_);
  EXPECT_EQ(small.BeginPaint(gfx::Rect(100, 100)), small_canvas);

  // A larger viewport replaces the backing: both devices map the new one at their next paint.
  newcomer.Resize(gfx::Size(300, 100), 1.0f);
  // 300 x 100 x 4 bytes, now set by the newcomer.
  EXPECT_EQ(backing_.GetSharedMemoryRegion(gfx::Size(100, 100))->GetSize(), 120000u);
  ASSERT_TRUE(small.BeginPaint(gfx::Rect(100, 100)));
  ASSERT_TRUE(wide.BeginPaint(gfx::Rect(200, 100)));
}

TEST_F(OutputDeviceBackingDevicesTest, ViewportsWithoutBackingPaintNothing) {
  SoftwareOutputDeviceWinDirect device(small_window_.hwnd(), &backing_);
  EXPECT_EQ(device.BeginPaint(gfx::Rect(10, 10)), nullptr);
  device.Resize(gfx::Size(16385, 8192), 1.0f);
  EXPECT_EQ(device.BeginPaint(gfx::Rect(10, 10)), nullptr);
  // Ending a paint that never got a canvas must not reach the window.
  device.EndPaint();
  EXPECT_TRUE(small_window_.blits().empty());
}

}  // namespace
}  // namespace loom
