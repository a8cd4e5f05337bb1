#include "platform/frame/quads/spare_render_passes.h"

#include <gtest/gtest.h>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <malloc.h>
#endif

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/base/callback_helpers.h"
#include "platform/cc/paint/filter_operation.h"
#include "platform/frame/quads/shared_quad_state.h"
#include "platform/frame/quads/solid_color_draw_quad.h"

namespace loom {
namespace {

using Passes = std::vector<std::unique_ptr<CompositorRenderPass>>;

const gfx::Rect kRect(0, 0, 20, 20);

// A pass with every member away from what Create() gives, and `quads` quads.
std::unique_ptr<CompositorRenderPass> FilledPass(size_t quads) {
  auto pass = CompositorRenderPass::Create(1, quads);
  cc::FilterOperations filters;
  filters.Append(cc::FilterOperation::CreateBlurFilter(2.0f));
  pass->SetAll(CompositorRenderPassId::FromUnsafeValue(5), kRect, kRect, gfx::Transform(), filters,
               filters, gfx::RRectF(gfx::RectF(kRect), 2.0f), SubtreeCaptureId(3), gfx::Size(4, 4),
               SharedElementResourceId(6), false, true, true, true, true);
  pass->copy_requests.push_back(std::make_unique<CopyOutputRequest>(
      CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
      base::DoNothing()));
  SharedQuadState* state = pass->CreateAndAppendSharedQuadState();
  for (size_t i = 0; i < quads; ++i) {
    pass->CreateAndAppendDrawQuad<SolidColorDrawQuad>()->SetNew(state, kRect, kRect, SK_ColorRED,
                                                                false);
  }
  return pass;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocators take the C library's place; g++ ships no header for this.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// Heap the process has handed out and not had back.
size_t HeapBytesInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// A pass of one quad whose filters hold an alpha threshold of `shape_rects` rects and whose
// backdrop filters hold `blurs` blurs.
std::unique_ptr<CompositorRenderPass> PassWithFilters(size_t shape_rects, size_t blurs) {
  std::unique_ptr<CompositorRenderPass> pass = FilledPass(1);
  cc::FilterOperation threshold(cc::FilterOperation::ALPHA_THRESHOLD, 0.5f);
  threshold.set_shape(cc::FilterOperation::ShapeRects(shape_rects, kRect));
  pass->filters = cc::FilterOperations({threshold});
  pass->backdrop_filters = cc::FilterOperations(
      std::vector<cc::FilterOperation>(blurs, cc::FilterOperation::CreateBlurFilter(3.0f)));
  return pass;
}

// A pass given back comes back as empty as a new one, with the storage its lists had.
TEST(SpareRenderPassesTest, AGivenPassComesBackEmptyWithItsStorage) {
  SpareRenderPasses spares;
  EXPECT_EQ(spares.Take(), nullptr);
  Passes given;
  given.push_back(FilledPass(3));
  const CompositorRenderPass* kept = given.back().get();
  spares.Give(given);
  EXPECT_TRUE(given.empty());

  std::unique_ptr<CompositorRenderPass> pass = spares.Take();
  ASSERT_EQ(pass.get(), kept);
  EXPECT_EQ(spares.Take(), nullptr);
  const auto fresh = CompositorRenderPass::Create();
  EXPECT_TRUE(pass->quad_list.empty());
  EXPECT_TRUE(pass->shared_quad_state_list.empty());
  EXPECT_GE(pass->quad_list.capacity(), 3u);
  EXPECT_TRUE(pass->copy_requests.empty());
  EXPECT_TRUE(pass->filters.IsEmpty());
  EXPECT_TRUE(pass->backdrop_filters.IsEmpty());
  EXPECT_EQ(pass->backdrop_filter_bounds, std::nullopt);
  EXPECT_EQ(pass->id, fresh->id);
  EXPECT_EQ(pass->output_rect, fresh->output_rect);
  EXPECT_EQ(pass->subtree_capture_id, fresh->subtree_capture_id);
  EXPECT_EQ(pass->subtree_size, fresh->subtree_size);
  EXPECT_EQ(pass->shared_element_resource_id, fresh->shared_element_resource_id);
  EXPECT_EQ(pass->has_transparent_background, fresh->has_transparent_background);
  EXPECT_EQ(pass->cache_render_pass, fresh->cache_render_pass);
  EXPECT_EQ(pass->has_damage_from_contributing_content,
            fresh->has_damage_from_contributing_content);
  EXPECT_EQ(pass->generate_mipmap, fresh->generate_mipmap);
  EXPECT_EQ(pass->has_per_quad_damage, fresh->has_per_quad_damage);
}

// However many passes, or however large, a client's frames give back, what is kept stays
// within the caps.
TEST(SpareRenderPassesTest, WhatIsKeptIsCapped) {
  struct {
    const char* what;
    size_t passes;
    size_t quads_each;
    size_t most_kept;
  } const kCases[] = {
      {"more passes than are kept", SpareRenderPasses::kMostPasses + 10, 1,
       SpareRenderPasses::kMostPasses},
      // Each holds more than a megabyte.
      {"passes of many quads", 40, 10000, 16},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    SpareRenderPasses spares;
    Passes given;
    for (size_t i = 0; i < c.passes; ++i) given.push_back(FilledPass(c.quads_each));
    spares.Give(given);
    EXPECT_TRUE(given.empty());
    EXPECT_GT(spares.size_for_testing(), 0u);
    EXPECT_LE(spares.size_for_testing(), c.most_kept);
    // Taking some makes room for as many again, no more.
    for (int i = 0; i < 2; ++i) EXPECT_NE(spares.Take(), nullptr);
    const size_t kept = spares.size_for_testing();
    for (size_t i = 0; i < 5; ++i) given.push_back(FilledPass(c.quads_each));
    spares.Give(given);
    EXPECT_EQ(spares.size_for_testing(), kept + 2);
  }
}

// Filters are the client's to size. What the kept passes of its frames hold is all counted
// against the cap: their filters are let go of as they are kept.
TEST(SpareRenderPassesTest, FiltersOfAnySizeAreNotKept) {
  struct {
    const char* what;
    size_t passes;
    size_t shape_rects;
    size_t blurs;
  } const kCases[] = {
      // About 6 MB of shape each.
      {"alpha thresholds of large shapes", 6, 400000, 0},
      // About 30 MB of operations in all.
      {"backdrop filters of many operations", 1000, 0, 200},
  };
  // The store's own list of its passes, and what the heap's bookkeeping may add.
  constexpr size_t kUncounted = 1024 * 1024;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    SpareRenderPasses spares;
    const size_t heap_before = HeapBytesInUse();
    Passes given;
    for (size_t i = 0; i < c.passes; ++i) given.push_back(PassWithFilters(c.shape_rects, c.blurs));
    spares.Give(given);
    // Without their filters, every pass fits.
    EXPECT_EQ(spares.size_for_testing(), c.passes);
    EXPECT_LE(spares.bytes_for_testing(), SpareRenderPasses::kMostBytes);
    EXPECT_LE(HeapBytesInUse(), heap_before + spares.bytes_for_testing() + kUncounted);
  }
}

// A pointer kept past the replacement of its frame reaches a kept pass, which the address
// sanitizer reports as it would a freed one.
TEST(SpareRenderPassesDeathTest, AUseOfAKeptPassIsReported) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "only the address sanitizer sees it";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SpareRenderPasses spares;
  Passes given;
  given.push_back(FilledPass(3));
  const CompositorRenderPass* pass = given.back().get();
  const DrawQuad* quad = pass->quad_list.back();
  const SharedQuadState* state = quad->shared_quad_state;
  spares.Give(given);
  ASSERT_EQ(spares.size_for_testing(), 1u);

  volatile float read = 0;
  struct {
    const char* what;
    std::function<void()> use;
  } const kCases[] = {
      {"the pass", [&] { read = static_cast<float>(pass->output_rect.width()); }},
      {"a quad", [&] { read = static_cast<float>(quad->rect.width()); }},
      {"a shared quad state", [&] { read = state->opacity; }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(c.use(), "use-after-poison");
  }
#endif
}

}  // namespace
}  // namespace loom
