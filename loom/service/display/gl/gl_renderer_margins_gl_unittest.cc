// A pass filled whole by one colour is cleared whole, past its viewport too; whatever later
// samples the backing past the viewport, in the same frame or a later one that reuses the
// backing, sees the transparent black a draw of the colour leaves there.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/base/bind.h"
#include "platform/base/test/scoped_feature_list.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/copy_output/copy_output_request.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/settings/display_features.h"
#include "testing/display/render_pass_test_util.h"
#include "testing/display_embedder/gl_batch_test_scene.h"
#include "testing/display_embedder/gl_renderer_gl_test_fixture.h"

namespace loom {
// Named: test files are compiled in batches, where file-local names must be unique.
namespace margins_gl_test {
namespace {

using gl_batch_test::ExpectSamePixels;
using gl_batch_test::kOutput;

constexpr uint64_t kRootId = 1;
constexpr uint64_t kChildId = 2;
// Its backing is rounded up to 64 x 64.
const gfx::Rect kChildRect(0, 0, 30, 26);

// How the root shows the child pass.
struct Reader {
  const char* name;
  gfx::Rect shown = kChildRect;
  gfx::RectF sampled = gfx::RectF(kChildRect);
  float blur = 0;
  bool mipmaps = false;
};

class MarginsGLTest : public GLRendererGLTest {
 protected:
  // The output of a frame whose child pass is filled by `color`, shown by `reader`. The child
  // pass asks to be kept and, drawn a frame before, is not drawn again.
  std::vector<RGBA> DrawFrame(const Reader& reader, SkColor color, bool cached) {
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, kChildId, kChildRect, kChildRect);
    child->has_transparent_background = true;
    child->generate_mipmap = reader.mipmaps;
    child->cache_render_pass = true;
    child->has_damage_from_contributing_content = !cached;
    if (reader.blur > 0) child->filters.Append(cc::FilterOperation::CreateBlurFilter(reader.blur));
    AddSolidQuad(child, kChildRect, {}, color);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, kRootId, gfx::Rect(kOutput), gfx::Rect(kOutput));
    root->has_transparent_background = true;
    AddRenderPassQuad(root, reader.shown, kChildId)->tex_coord_rect = reader.sampled;
    DrawPasses(&passes, kOutput);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    return OutputPixels(kOutput);
  }

  static void EnableFastClear(base::test::ScopedFeatureList* features, bool enabled) {
    if (enabled) {
      features->InitAndEnableFeature(features::kFastSolidColorDraw);
    } else {
      features->InitAndDisableFeature(features::kFastSolidColorDraw);
    }
  }

  // The output after the child is drawn, then read by `reader` in that frame or in the next.
  std::vector<RGBA> Draw(bool fast_clear, const Reader& reader, SkColor color, bool next_frame) {
    base::test::ScopedFeatureList features;
    EnableFastClear(&features, fast_clear);
    MakeRenderer();
    if (!next_frame) return DrawFrame(reader, color, /*cached=*/false);
    DrawFrame(Reader{"texel for pixel"}, color, /*cached=*/false);
    // Drawn, the pass would show another colour.
    return DrawFrame(reader, SK_ColorBLUE, /*cached=*/true);
  }
};

TEST_P(MarginsGLTest, ReadersPastTheViewportSeeItTransparent) {
  const Reader readers[] = {
      {"texel for pixel"},
      {"texel for pixel, past the right edge", kChildRect, gfx::RectF(5, 0, 30, 26)},
      {"texel for pixel, past the bottom edge", kChildRect, gfx::RectF(0, 4, 30, 26)},
      {"texel for pixel, wholly past the bottom edge", kChildRect, gfx::RectF(0, 38, 30, 26)},
      {"scaled up, past the edges", gfx::Rect(0, 0, 45, 39), gfx::RectF(0, 0, 34, 31)},
      {"scaled down", gfx::Rect(0, 0, 15, 13)},
      {"blurred", kChildRect, gfx::RectF(kChildRect), 2.0f},
      {"mipmapped, scaled down a third", gfx::Rect(0, 0, 10, 9), gfx::RectF(kChildRect), 0, true},
  };
  for (bool next_frame : {false, true}) {
    for (const Reader& reader : readers) {
      for (SkColor color : {0xFF30A060, 0x9030A060}) {
        SCOPED_TRACE(testing::Message() << reader.name << (next_frame ? ", next frame" : "") << ", "
                                        << std::hex << color);
        const std::vector<RGBA> cleared = Draw(true, reader, color, next_frame);
        const std::vector<RGBA> drawn = Draw(false, reader, color, next_frame);
        ExpectSamePixels(cleared, drawn);
      }
    }
  }
}

// A copy scaled up samples between the pass's last texels and those past it.
TEST_P(MarginsGLTest, AScaledCopyOfThePassSeesItTransparentPastItsEdges) {
  auto copy = [this](bool fast_clear) {
    base::test::ScopedFeatureList features;
    EnableFastClear(&features, fast_clear);
    MakeRenderer();
    std::unique_ptr<CopyOutputResult> result;
    auto request = std::make_unique<CopyOutputRequest>(
        CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
        base::BindOnce([](std::unique_ptr<CopyOutputResult>* out,
                          std::unique_ptr<CopyOutputResult> answer) { *out = std::move(answer); },
                       &result));
    request->SetScaleRatio(gfx::Vector2d(2, 2), gfx::Vector2d(3, 3));
    AggregatedRenderPassList passes;
    AggregatedRenderPass* child = AddRenderPass(&passes, kChildId, kChildRect, kChildRect);
    child->has_transparent_background = true;
    child->copy_requests.push_back(std::move(request));
    AddSolidQuad(child, kChildRect, {}, 0xFF30A060);
    AggregatedRenderPass* root =
        AddRenderPass(&passes, kRootId, gfx::Rect(kOutput), gfx::Rect(kOutput));
    root->has_transparent_background = true;
    AddRenderPassQuad(root, kChildRect, kChildId);
    DrawPasses(&passes, kOutput);
    EXPECT_EQ(gl()->GetError(), static_cast<GLenum>(GL_NO_ERROR));
    RunTasksUntil([&result] { return result != nullptr; });
    std::vector<uint8_t> bytes;
    if (!result || result->IsEmpty()) return bytes;
    bytes.resize(static_cast<size_t>(result->rect().size().GetArea()) * 4);
    EXPECT_TRUE(result->ReadRGBAPlane(bytes.data(), result->rect().width() * 4));
    return bytes;
  };
  const std::vector<uint8_t> cleared = copy(true);
  const std::vector<uint8_t> drawn = copy(false);
  ASSERT_FALSE(cleared.empty());
  ASSERT_EQ(cleared.size(), drawn.size());
  const auto [differs, _] = std::mismatch(cleared.begin(), cleared.end(), drawn.begin());
  EXPECT_EQ(differs, cleared.end()) << "at byte " << differs - cleared.begin();
}

INSTANTIATE_GL_RENDERER_TEST_SUITE(MarginsGLTest);

}  // namespace
}  // namespace margins_gl_test
}  // namespace loom
