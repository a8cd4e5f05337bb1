#include "platform/frame/copy_output/copy_output_result.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/base/bind.h"
#include "platform/frame/copy_output/copy_output_sk_bitmap_result.h"
#include "platform/frame/copy_output/copy_output_texture_result.h"

namespace loom {
namespace {

CopyOutputResult::ReleaseCallback CountRelease(int* releases) {
  return base::BindOnce([](int* releases, const gpu::SyncToken&, bool) { ++*releases; }, releases);
}

CopyOutputResult::TextureResult SomeTexture() {
  return {gpu::Mailbox::GenerateForSharedImage(), gpu::SyncToken(), gfx::ColorSpace::CreateSRGB()};
}

TEST(CopyOutputResultTest, TextureIsReleasedOnceByItsOwner) {
  int releases = 0;
  {
    CopyOutputResult::ReleaseCallbacks callbacks;
    callbacks.push_back(CountRelease(&releases));
    CopyOutputTextureResult result(CopyOutputResult::Format::RGBA, gfx::Rect(0, 0, 4, 4),
                                   SomeTexture(), std::move(callbacks));
    ASSERT_NE(result.GetTextureResult(), nullptr);
    EXPECT_EQ(result.destination(), CopyOutputResult::Destination::kNativeTextures);
  }
  EXPECT_EQ(releases, 1);

  CopyOutputResult::ReleaseCallbacks taken;
  {
    CopyOutputResult::ReleaseCallbacks callbacks;
    callbacks.push_back(CountRelease(&releases));
    CopyOutputTextureResult result(CopyOutputResult::Format::RGBA, gfx::Rect(0, 0, 4, 4),
                                   SomeTexture(), std::move(callbacks));
    taken = result.TakeTextureOwnership();
    EXPECT_TRUE(result.TakeTextureOwnership().empty());
  }
  EXPECT_EQ(releases, 1);
  ASSERT_EQ(taken.size(), 1u);
  std::move(taken[0]).Run(gpu::SyncToken(), false);
  EXPECT_EQ(releases, 2);
}

TEST(CopyOutputResultTest, ReadsRGBAIntoCallerRowsAtAStride) {
  const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  CopyOutputSkBitmapResult result(gfx::Rect(5, 5, 2, 2), pixels, gfx::ColorSpace::CreateSRGB());
  std::vector<uint8_t> out(2 * 10, 0);
  ASSERT_TRUE(result.ReadRGBAPlane(out.data(), 10));
  const std::vector<uint8_t> expected = {1, 2,  3,  4,  5,  6,  7,  8,  0, 0,
                                         9, 10, 11, 12, 13, 14, 15, 16, 0, 0};
  EXPECT_EQ(out, expected);
  EXPECT_FALSE(result.ReadRGBAPlane(out.data(), 7));
  EXPECT_FALSE(result.ReadI420Planes(out.data(), 2, out.data(), 1, out.data(), 1));
}

TEST(CopyOutputResultTest, EmptyResultHasNothingToRead) {
  CopyOutputResult result(CopyOutputResult::Format::RGBA,
                          CopyOutputResult::Destination::kSystemMemory, gfx::Rect(), false);
  uint8_t byte = 0;
  EXPECT_TRUE(result.IsEmpty());
  EXPECT_FALSE(result.ReadRGBAPlane(&byte, 4));
  EXPECT_TRUE(result.TakeTextureOwnership().empty());
}

}  // namespace
}  // namespace loom
