#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/gfx/geometry/transform.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display/software_renderer_rig.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
namespace cached_pass_copy_gl_test {
namespace {

constexpr gfx::Size kPassSize(8, 8);
const gfx::Rect kPassRect(kPassSize);
constexpr gfx::Size kRootSize(16, 8);
constexpr SkColor kOtherPassColor = SkColorSetRGB(20, 40, 240);
constexpr SkColor kCachedTop = SkColorSetRGB(250, 30, 10);
constexpr SkColor kCachedBottom = SkColorSetRGB(10, 200, 60);

struct ResultHolder {
  std::unique_ptr<CopyOutputResult> result;
  int answers = 0;
};

std::unique_ptr<CopyOutputRequest> CopyInto(ResultHolder* holder) {
  return std::make_unique<CopyOutputRequest>(
      CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
      base::BindOnce(
          [](ResultHolder* holder, std::unique_ptr<CopyOutputResult> result) {
            holder->result = std::move(result);
            ++holder->answers;
          },
          holder));
}

// A pass of another colour drawn first, then a cached pass whose content has not changed since
// it was last drawn; `copy` (if any) asks for the cached pass.
AggregatedRenderPassList MakeFrame(std::unique_ptr<CopyOutputRequest> copy) {
  AggregatedRenderPassList passes;
  // Two quads each, so that neither pass is drawn straight into the root instead.
  AggregatedRenderPass* other = AddRenderPass(&passes, 1, kPassRect, kPassRect);
  AddSolidQuad(other, gfx::Rect(0, 0, 8, 4), {}, kOtherPassColor);
  AddSolidQuad(other, gfx::Rect(0, 4, 8, 4), {}, kOtherPassColor);
  AggregatedRenderPass* cached = AddRenderPass(&passes, 2, kPassRect, gfx::Rect());
  cached->cache_render_pass = true;
  cached->has_damage_from_contributing_content = false;
  AddSolidQuad(cached, gfx::Rect(0, 0, 8, 4), {}, kCachedTop);
  AddSolidQuad(cached, gfx::Rect(0, 4, 8, 4), {}, kCachedBottom);
  if (copy) cached->copy_requests.push_back(std::move(copy));
  AggregatedRenderPass* root =
      AddRenderPass(&passes, 3, gfx::Rect(kRootSize), gfx::Rect(kRootSize));
  AddRenderPassQuad(root, kPassRect, 2);
  gfx::Transform beside;
  beside.Translate(8, 0);
  AddRenderPassQuad(root, kPassRect, 1, {.transform = beside});
  return passes;
}

std::vector<uint8_t> RGBABytes(const CopyOutputResult& result) {
  std::vector<uint8_t> bytes(static_cast<size_t>(result.rect().width()) * result.rect().height() *
                             4);
  EXPECT_TRUE(result.ReadRGBAPlane(bytes.data(), result.rect().width() * 4));
  return bytes;
}

// The cached pass's pixels, top row first.
std::vector<uint8_t> CachedPassBytes() {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < kPassSize.height(); ++y) {
    const SkColor color = y < 4 ? kCachedTop : kCachedBottom;
    for (int x = 0; x < kPassSize.width(); ++x) {
      bytes.insert(bytes.end(), {static_cast<uint8_t>(SkColorGetR(color)),
                                 static_cast<uint8_t>(SkColorGetG(color)),
                                 static_cast<uint8_t>(SkColorGetB(color)), 255});
    }
  }
  return bytes;
}

using CachedPassCopyGLTest = GLRendererGLTest;

// A copy of a cached pass that needs no redrawing still holds that pass's pixels, not those
// of the pass drawn before it.
TEST_P(CachedPassCopyGLTest, ACopyOfAnUnchangedCachedPassHoldsItsPixels) {
  AggregatedRenderPassList first = MakeFrame(nullptr);
  DrawPasses(&first, kRootSize);
  EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  ASSERT_FALSE(renderer_->BackingSize(AggregatedRenderPassId::FromUnsafeValue(2)).IsEmpty());

  ResultHolder gl_copy;
  AggregatedRenderPassList second = MakeFrame(CopyInto(&gl_copy));
  DrawPasses(&second, kRootSize);
  EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
  RunTasksUntil([&gl_copy] { return gl_copy.answers > 0; });
  ASSERT_EQ(gl_copy.answers, 1);
  ASSERT_FALSE(gl_copy.result->IsEmpty());
  ASSERT_EQ(gl_copy.result->rect().size(), kPassSize);
  EXPECT_EQ(RGBABytes(*gl_copy.result), CachedPassBytes());
  // The frame itself is unchanged by the copy.
  EXPECT_EQ(OutputPixel(2, 1), (RGBA{250, 30, 10, 255}));
  EXPECT_EQ(OutputPixel(10, 6), (RGBA{20, 40, 240, 255}));

  // The software output, given the same two frames, copies the same bytes.
  SoftwareRendererRig software;
  AggregatedRenderPassList software_first = MakeFrame(nullptr);
  static_cast<void>(software.Draw(&software_first, kRootSize));
  ResultHolder software_copy;
  AggregatedRenderPassList software_second = MakeFrame(CopyInto(&software_copy));
  static_cast<void>(software.Draw(&software_second, kRootSize));
  ASSERT_EQ(software_copy.answers, 1);
  ASSERT_FALSE(software_copy.result->IsEmpty());
  EXPECT_EQ(RGBABytes(*software_copy.result), CachedPassBytes());
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(CachedPassCopyGLTest);

}  // namespace
}  // namespace cached_pass_copy_gl_test
}  // namespace loom
