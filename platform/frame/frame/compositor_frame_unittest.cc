/*
 * Tests the copy-request scan on a frame as it grows, and then that cloned metadata matches its
 * source without sharing the ink object.
 */
#include "platform/frame/frame/compositor_frame.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/base/bind.h"
#include "platform/base/callback_helpers.h"

namespace loom {
namespace {

TEST(CompositorFrameTest, HasCopyOutputRequests) {
  CompositorFrame frame;
  EXPECT_FALSE(frame.HasCopyOutputRequests());
  // Two passes without requests separate "no passes" from "passes but nothing requested".
  frame.render_pass_list.push_back(CompositorRenderPass::Create());
  frame.render_pass_list.push_back(CompositorRenderPass::Create());
  EXPECT_FALSE(frame.HasCopyOutputRequests());
  // The request goes on the first of two passes, so a scan that looked only at the last, root pass
  // would fail.
  frame.render_pass_list.front()->copy_requests.push_back(std::make_unique<CopyOutputRequest>(
      CopyOutputRequest::ResultFormat::RGBA, CopyOutputRequest::ResultDestination::kSystemMemory,
      base::DoNothing()));
  EXPECT_TRUE(frame.HasCopyOutputRequests());
}

TEST(CompositorFrameMetadataTest, CloneCopiesEverythingDeeply) {
  CompositorFrameMetadata metadata;
  // The values set here differ from the members' defaults, so a field left out of the copy
  // constructor shows up as a mismatch below. A new member needs its own line here and an
  // expectation to be covered.
  metadata.device_scale_factor = 2.0f;
  metadata.frame_token = 9;
  metadata.top_controls_visible_height = 5.0f;
  metadata.preferred_frame_interval = base::Milliseconds(8);
  metadata.referenced_surfaces.emplace_back();
  metadata.transition_directives.emplace_back(1,
                                              CompositorFrameTransitionDirective::Type::kAnimate);
  metadata.capture_bounds.Set(base::Token(1, 2), gfx::Rect(1, 2, 3, 4));
  metadata.has_shared_element_resources = true;
  metadata.delegated_ink_metadata = std::make_unique<gfx::DelegatedInkMetadata>(
      gfx::PointF(1, 2), 3.0, 0xFF0000FF, base::TimeTicks() + base::Seconds(1),
      gfx::RectF(0, 0, 10, 10), base::TimeTicks() + base::Seconds(2), false);

  const CompositorFrameMetadata clone = metadata.Clone();
  EXPECT_EQ(clone.device_scale_factor, 2.0f);
  EXPECT_EQ(clone.frame_token, 9u);
  EXPECT_EQ(clone.top_controls_visible_height, 5.0f);
  EXPECT_EQ(clone.preferred_frame_interval, base::Milliseconds(8));
  EXPECT_EQ(clone.referenced_surfaces.size(), 1u);
  EXPECT_EQ(clone.transition_directives, metadata.transition_directives);
  EXPECT_EQ(clone.capture_bounds, metadata.capture_bounds);
  EXPECT_TRUE(clone.has_shared_element_resources);
  // Asserted rather than expected, because the lines below dereference the pointer.
  ASSERT_TRUE(clone.delegated_ink_metadata);
  // Different addresses with equal contents together show a deep copy.
  EXPECT_NE(clone.delegated_ink_metadata.get(), metadata.delegated_ink_metadata.get());
  EXPECT_EQ(*clone.delegated_ink_metadata, *metadata.delegated_ink_metadata);

  // Covers the branch without ink metadata, where the copy must yield null rather than dereference
  // the source's pointer.
  EXPECT_FALSE(CompositorFrameMetadata().Clone().delegated_ink_metadata);
}

}  // namespace
}  // namespace loom
